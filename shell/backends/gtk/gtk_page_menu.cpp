/*
 * Filters and extends the context menu WebKit proposes for a page, just before it shows. The
 * "context-menu" signal leads to a handler that reads the link under the pointer, then the menu's
 * items are translated to the core's entry kinds, arranged by the core and put back into the same
 * menu object. Items that stay are WebKit's own, so their native effect is kept; the program's own
 * entries are built here as actions that carry their link with them. Submenus go through the same
 * steps recursively. The hooks are borrowed by pointer throughout.
 */
#include "gtk_page_menu.hpp"

#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "menu/page_menu.hpp"

namespace brivane::gtk {
namespace {

using menu::PageEntry;

// Maps a WebKit item to the kind the core's rule understands. Several actions may share one kind,
// for example play and mute both give MediaControl; nothing is lost by that, since the arrangement
// refers back to items by index and not by kind. Separators are tested first because they carry no
// stock action and would otherwise come out as Unknown, as does every action not listed here.
PageEntry entry_of(WebKitContextMenuItem* item) {
    if (webkit_context_menu_item_is_separator(item)) return PageEntry::Separator;
    switch (webkit_context_menu_item_get_stock_action(item)) {
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK: return PageEntry::OpenLink;
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW: return PageEntry::OpenLinkInNewWindow;
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK: return PageEntry::DownloadLink;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD: return PageEntry::CopyLinkAddress;
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW: return PageEntry::OpenImageInNewWindow;
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK: return PageEntry::DownloadImage;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD: return PageEntry::CopyImage;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD: return PageEntry::CopyImageAddress;
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW: return PageEntry::OpenFrameInNewWindow;
        case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK: return PageEntry::GoBack;
        case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD: return PageEntry::GoForward;
        case WEBKIT_CONTEXT_MENU_ACTION_STOP: return PageEntry::Stop;
        case WEBKIT_CONTEXT_MENU_ACTION_RELOAD: return PageEntry::Reload;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY: return PageEntry::Copy;
        case WEBKIT_CONTEXT_MENU_ACTION_CUT: return PageEntry::Cut;
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE: return PageEntry::Paste;
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT: return PageEntry::PasteAsPlainText;
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE: return PageEntry::Delete;
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL: return PageEntry::SelectAll;
        case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS: return PageEntry::InputMethods;
        case WEBKIT_CONTEXT_MENU_ACTION_UNICODE: return PageEntry::Unicode;
        case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI: return PageEntry::InsertEmoji;
        case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS: return PageEntry::SpellingGuess;
        case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND: return PageEntry::NoGuessesFound;
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING: return PageEntry::IgnoreSpelling;
        case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING: return PageEntry::LearnSpelling;
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR: return PageEntry::IgnoreGrammar;
        case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU: return PageEntry::FontMenu;
        case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
        case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
        case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
        case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE: return PageEntry::TextStyle;
        case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT: return PageEntry::InspectElement;
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW: return PageEntry::OpenMediaInNewWindow;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD: return PageEntry::CopyMediaAddress;
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK: return PageEntry::DownloadMedia;
        case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS:
        case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP:
        case WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN:
        case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY:
        case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE:
        case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE: return PageEntry::MediaControl;
        default: return PageEntry::Unknown;
    }
}

// What an own entry needs when it is chosen: the link's address, copied at
// the time the menu opened, and the backend's hooks.
struct LinkChoice {
    const platform::Hooks* hooks;
    std::string url;
    menu::OwnEntry entry;
    // Weak, so a pending choice neither keeps the view alive nor reaches a dead one. GObject
    // records the address of a GWeakRef, so the struct must stay where it was initialised and not
    // be copied or moved.
    GWeakRef view;
};

// Runs when the signal's closure is destroyed, whether or not the entry was ever chosen. The weak
// reference has to be cleared before the delete, or GObject would later write into freed memory.
void free_choice(gpointer data, GClosure*) {
    auto* choice = static_cast<LinkChoice*>(data);
    g_weak_ref_clear(&choice->view);
    delete choice;
}

// There is no default case: a new kind of own entry does nothing when chosen until it gets a case
// here, and it needs its own action name in own_item.
void on_own_entry(GSimpleAction*, GVariant*, gpointer data) {
    auto& choice = *static_cast<LinkChoice*>(data);
    switch (choice.entry) {
        case menu::OwnEntry::OpenLinkInBrowser:
            if (choice.hooks->open_link_in_browser) choice.hooks->open_link_in_browser(choice.url);
            return;
        case menu::OwnEntry::CopyLinkAddress:
            // g_weak_ref_get returns a strong reference, or null once the view is gone; then
            // nothing is copied. The reference is released after the clipboard call.
            if (auto* view = static_cast<GtkWidget*>(g_weak_ref_get(&choice.view))) {
                gdk_clipboard_set_text(gtk_widget_get_clipboard(view), choice.url.c_str());
                g_object_unref(view);
            }
            return;
    }
}

// Returns a new item that the menu takes over when it is appended.
WebKitContextMenuItem* own_item(WebKitWebView* view, const platform::Hooks& hooks,
                                 const std::string& url, menu::OwnEntry entry) {
    const char* name = entry == menu::OwnEntry::OpenLinkInBrowser ? "brivane-open-link-in-browser"
                                                                  : "brivane-copy-link-address";
    GSimpleAction* action = g_simple_action_new(name, nullptr);
    auto* choice = new LinkChoice{&hooks, url, entry, {}};
    g_weak_ref_init(&choice->view, view);
    // Hands `choice` to the closure, which frees it through free_choice; nothing else may delete
    // it.
    g_signal_connect_data(action, "activate", G_CALLBACK(on_own_entry), choice, free_choice,
                          G_CONNECT_DEFAULT);
    const std::string text(menu::label(entry));
    WebKitContextMenuItem* item = webkit_context_menu_item_new_from_gaction(G_ACTION(action), text.c_str(), nullptr);
    // The item holds its own reference to the action, so dropping this one leaves the item as the
    // action's keeper, and the choice lives as long as the action does.
    g_object_unref(action);
    return item;
}

// Rebuilds `menu` in place from the core's arrangement. Returns whether
// anything is left to show.
bool rework(WebKitContextMenu* menu, WebKitWebView* view, const platform::Hooks& hooks,
            const menu::PageMenuTarget& target, const std::string& link) {
    std::vector<WebKitContextMenuItem*> proposed;
    std::vector<PageEntry> entries;
    for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
        // The extra reference keeps the item alive when remove_all below makes the menu drop its
        // own. `proposed` and `entries` grow together, so one index names the same item in both.
        proposed.push_back(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(item)));
        entries.push_back(entry_of(item));
    }
    // Must run after the whole list is read and before the menu is emptied, as the slots hold
    // indexes into the list collected above.
    const auto slots = menu::arrange_page_menu(entries, target);
    webkit_context_menu_remove_all(menu);
    for (const menu::PageMenuSlot& slot : slots) {
        if (slot.own) {
            webkit_context_menu_append(menu, own_item(view, hooks, link, *slot.own));
        } else if (slot.proposed) {
            // With proposed items open link, separator and reload, a slot holding 2 puts the
            // original reload item back, wherever in the order that slot stands.
            WebKitContextMenuItem* item = proposed[*slot.proposed];
            // A submenu (fonts, input methods) follows the same rule; one left
            // empty goes with its entry.
            if (WebKitContextMenu* sub = webkit_context_menu_item_get_submenu(item);
                sub && !rework(sub, view, hooks, {}, {}))
                continue;
            webkit_context_menu_append(menu, item);
        } else {
            // A slot with neither an own entry nor an index stands for a separator, made fresh
            // here.
            webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
        }
    }
    // Releases the references taken above. Items put back live on in the menu; those left out,
    // including entries whose submenu came out empty, lose their last reference held here.
    for (WebKitContextMenuItem* item : proposed) g_object_unref(item);
    return webkit_context_menu_get_n_items(menu) > 0;
}

// Outside a link both `link` and the target keep their defaults. A hit that claims a link but has
// no address, or an empty one, is treated the same way.
gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                         gpointer data) {
    const auto& hooks = *static_cast<const platform::Hooks*>(data);
    menu::PageMenuTarget target;
    std::string link;
    if (webkit_hit_test_result_context_is_link(hit)) {
        const char* uri = webkit_hit_test_result_get_link_uri(hit);
        link = uri ? uri : "";
        target.link = !link.empty();
        // The order of the tests matters: calling an empty std::function would throw, and the hook
        // is asked only about a non-empty address.
        target.link_opens_in_browser =
            target.link && hooks.link_opens_in_browser && hooks.link_opens_in_browser(link);
    }
    // TRUE: nothing is left, so no (empty) menu shows.
    return rework(menu, view, hooks, target, link) ? FALSE : TRUE;
}

}  // namespace

// The handler keeps the address of `hooks`, not a copy, so hooks changed later in that object take
// effect at the next menu. The const_cast only fits the signal's untyped data pointer; the handler
// reads it back as const. Call it once per view, as each call connects another handler.
void attach_page_menu(WebKitWebView* view, const platform::Hooks& hooks) {
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu),
                     const_cast<platform::Hooks*>(&hooks));
}

}  // namespace brivane::gtk
