#include "gtk_menu.hpp"

#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "menu/accelerator.hpp"
#include "menu/menu.hpp"
#include "gtk_find_bar.hpp"
#include "gtk_print.hpp"

namespace brivane::gtk {
namespace {

using menu::Item;
using menu::Predefined;

// The prefix of the menu's action group on each window.
constexpr const char* kGroup = "menu";

#ifdef __APPLE__
constexpr menu::CommandKey kCommandKey = menu::CommandKey::Command;
#else
constexpr menu::CommandKey kCommandKey = menu::CommandKey::Control;
#endif

// How this desktop presents a predefined entry. Entries without a native
// action here (About with nothing to tell, Services, Hide, Hide Others) are
// left out; their separators fold away with them. "&" marks the access key,
// the same letter as on Windows where the entry has one there.
struct Convention {
    const char* label;        // nullptr: not shown
    const char* accelerator;  // in the menu model's notation; "" for none
};

Convention convention(Predefined entry) {
    switch (entry) {
        case Predefined::About: return {nullptr, ""};
        case Predefined::Services: return {nullptr, ""};
        case Predefined::Hide: return {nullptr, ""};
        case Predefined::HideOthers: return {nullptr, ""};
        case Predefined::Quit: return {"&Quit", "CmdOrCtrl+Q"};
        case Predefined::CloseWindow: return {"&Close Window", "CmdOrCtrl+W"};
        case Predefined::Minimize: return {"&Minimize", ""};
        case Predefined::Undo: return {"&Undo", "CmdOrCtrl+Z"};
        case Predefined::Redo: return {"&Redo", "CmdOrCtrl+Shift+Z"};
        case Predefined::Cut: return {"Cu&t", "CmdOrCtrl+X"};
        case Predefined::Copy: return {"&Copy", "CmdOrCtrl+C"};
        case Predefined::Paste: return {"&Paste", "CmdOrCtrl+V"};
        case Predefined::SelectAll: return {"Select &All", "CmdOrCtrl+A"};
        case Predefined::FullScreen: return {"&Full Screen", "F11"};
        case Predefined::Find: return {"&Find…", "CmdOrCtrl+F"};
        case Predefined::Print: return {"&Print…", "CmdOrCtrl+P"};
    }
    return {nullptr, ""};
}

const char* editing_command(Predefined entry) {
    switch (entry) {
        case Predefined::Undo: return WEBKIT_EDITING_COMMAND_UNDO;
        case Predefined::Redo: return WEBKIT_EDITING_COMMAND_REDO;
        case Predefined::Cut: return WEBKIT_EDITING_COMMAND_CUT;
        case Predefined::Copy: return WEBKIT_EDITING_COMMAND_COPY;
        case Predefined::Paste: return WEBKIT_EDITING_COMMAND_PASTE;
        case Predefined::SelectAll: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
        default: return nullptr;
    }
}

// One entry as built: its action name, label and accelerator (toolkit notation).
struct Entry {
    std::string id;
    std::string label;
    std::string accelerator;
    std::optional<Predefined> predefined;
};

// What an action needs when it fires. The window is held weakly: the action
// group may outlive it for a moment while the window is torn down.
struct Binding {
    std::shared_ptr<const MenuHooks> hooks;
    GWeakRef window;
    std::string id;
    std::optional<Predefined> predefined;
};

void native_effect(const Binding& b, GtkWindow* window) {
    if (!b.predefined) return;
    switch (*b.predefined) {
        case Predefined::Quit:
            if (b.hooks->quit) b.hooks->quit();
            return;
        case Predefined::CloseWindow:
            if (window) gtk_window_close(window);
            return;
        case Predefined::Minimize:
            if (window) gtk_window_minimize(window);
            return;
        case Predefined::FullScreen:
            if (!window) return;
            if (gtk_window_is_fullscreen(window)) gtk_window_unfullscreen(window);
            else gtk_window_fullscreen(window);
            return;
        default:
            break;
    }
    if (*b.predefined == Predefined::Find || *b.predefined == Predefined::Print) {
        WebKitWebView* view = window && b.hooks->webview_of ? b.hooks->webview_of(window) : nullptr;
        if (!view) return;
        if (*b.predefined == Predefined::Find) show_find_bar(view);
        else print_page(view);
        return;
    }
    if (const char* command = editing_command(*b.predefined); command && window && b.hooks->webview_of) {
        if (WebKitWebView* view = b.hooks->webview_of(window))
            webkit_web_view_execute_editing_command(view, command);
    }
}

void on_activate(GSimpleAction*, GVariant*, gpointer data) {
    auto& b = *static_cast<Binding*>(data);
    auto* window = static_cast<GtkWindow*>(g_weak_ref_get(&b.window));
    if (b.hooks->on_event) b.hooks->on_event(b.id);
    native_effect(b, window);
    if (window) g_object_unref(window);
}

void free_binding(gpointer data, GClosure*) {
    auto* b = static_cast<Binding*>(data);
    g_weak_ref_clear(&b->window);
    delete b;
}

Result<std::string> accelerator_of(std::string_view notation) {
    if (notation.empty()) return std::string();
    auto converted = menu::toolkit_accelerator(notation, kCommandKey);
    if (!converted) return fail("menu accelerator cannot be used here: " + std::string(notation));
    return *converted;
}

template <class T>
struct Unref {
    void operator()(T* p) const { g_object_unref(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Unref<T>>;

// Builds the GMenu tree; separators become section breaks so entries left out
// on this desktop never leave a doubled or dangling separator behind.
Result<Owned<GMenu>> build_model(const menu::MenuBar& bar, std::vector<Entry>& entries) {
    Owned<GMenu> model(g_menu_new());
    std::set<std::string> seen;
    for (const auto& submenu : bar.submenus) {
        Owned<GMenu> sub(g_menu_new());
        Owned<GMenu> section(g_menu_new());
        auto close_section = [&] {
            if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0)
                g_menu_append_section(sub.get(), nullptr, G_MENU_MODEL(section.get()));
            section.reset(g_menu_new());
        };
        for (const Item& item : submenu.items) {
            Entry entry;
            switch (item.kind) {
                case Item::Kind::Separator:
                    close_section();
                    continue;
                case Item::Kind::Command:
                    entry = {item.id, item.label, item.accelerator, std::nullopt};
                    break;
                case Item::Kind::Predefined: {
                    const Convention c = convention(item.predefined);
                    if (!c.label) continue;
                    entry = {std::string(menu::predefined_id(item.predefined)), menu::mnemonic_label(c.label),
                             c.accelerator, item.predefined};
                    break;
                }
            }
            auto accel = accelerator_of(entry.accelerator);
            if (!accel) return Error{accel.error()};
            entry.accelerator = *accel;

            const std::string action = std::string(kGroup) + "." + entry.id;
            Owned<GMenuItem> menu_item(g_menu_item_new(entry.label.c_str(), action.c_str()));
            // Shown beside the label; the binding itself lives in the window's
            // shortcut controller, not in the application's accelerators.
            if (!entry.accelerator.empty())
                g_menu_item_set_attribute(menu_item.get(), "accel", "s", entry.accelerator.c_str());
            g_menu_append_item(section.get(), menu_item.get());
            if (seen.insert(entry.id).second) entries.push_back(std::move(entry));
        }
        close_section();
        // Alt with the title's first letter opens the menu.
        g_menu_append_submenu(model.get(), menu::mnemonic_label(submenu.title).c_str(), G_MENU_MODEL(sub.get()));
    }
    return model;
}

// Every accelerator has been parsed once already, so attaching cannot fail.
void attach(GtkApplicationWindow* window, const std::vector<Entry>& entries,
            const std::shared_ptr<const MenuHooks>& hooks) {
    Owned<GSimpleActionGroup> group(g_simple_action_group_new());
    GtkEventController* shortcuts = gtk_shortcut_controller_new();
    // Bubble phase: the webview claims every key in the target phase and, once
    // the page has not handled one, WebKit sends it through the window again;
    // only then does it get here. Application accelerators would run in the
    // capture phase, before the page, and a shortcut the page also knows
    // would act twice or never reach the page.
    gtk_event_controller_set_propagation_phase(shortcuts, GTK_PHASE_BUBBLE);
    gtk_event_controller_set_name(shortcuts, "brivane-menu-shortcuts");

    for (const Entry& entry : entries) {
        GSimpleAction* action = g_simple_action_new(entry.id.c_str(), nullptr);
        auto* binding = new Binding{hooks, {}, entry.id, entry.predefined};
        g_weak_ref_init(&binding->window, window);
        g_signal_connect_data(action, "activate", G_CALLBACK(on_activate), binding, free_binding,
                              G_CONNECT_DEFAULT);
        g_action_map_add_action(G_ACTION_MAP(group.get()), G_ACTION(action));
        g_object_unref(action);

        if (entry.accelerator.empty()) continue;
        GtkShortcutTrigger* trigger = gtk_shortcut_trigger_parse_string(entry.accelerator.c_str());
        if (!trigger) continue;
        const std::string name = std::string(kGroup) + "." + entry.id;
        gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(shortcuts),
                                             gtk_shortcut_new(trigger, gtk_named_action_new(name.c_str())));
    }
    gtk_widget_insert_action_group(GTK_WIDGET(window), kGroup, G_ACTION_GROUP(group.get()));
    gtk_widget_add_controller(GTK_WIDGET(window), shortcuts);
    gtk_application_window_set_show_menubar(window, TRUE);
    // A window that was shown before the application had a menu bar takes the
    // bar only when it next reads the desktop's "does the shell show menus"
    // setting; a change notice makes it read it now.
    g_object_notify(G_OBJECT(gtk_widget_get_settings(GTK_WIDGET(window))), "gtk-shell-shows-menubar");
}

}  // namespace

Result<void> install_menu_bar(GtkApplication* app, const menu::MenuBar& bar, MenuHooks hooks) {
    std::vector<Entry> entries;
    auto model = build_model(bar, entries);
    if (!model) return Error{model.error()};
    // Check every binding before anything is attached, so a failure leaves
    // the application as it was.
    for (const Entry& entry : entries) {
        if (entry.accelerator.empty()) continue;
        GtkShortcutTrigger* trigger = gtk_shortcut_trigger_parse_string(entry.accelerator.c_str());
        if (!trigger) return fail("menu accelerator cannot be bound: " + entry.accelerator);
        g_object_unref(trigger);
    }

    gtk_application_set_menubar(app, G_MENU_MODEL(model->get()));
    auto shared = std::make_shared<const MenuHooks>(std::move(hooks));
    for (GList* l = gtk_application_get_windows(app); l; l = l->next) {
        if (!GTK_IS_APPLICATION_WINDOW(l->data)) continue;
        attach(GTK_APPLICATION_WINDOW(l->data), entries, shared);
    }
    return {};
}

}  // namespace brivane::gtk
