/*
 * Builds the find bar of a webview and joins it to the engine's find controller. Text typed in the
 * entry starts a search and a count there; the controller answers later through signals, and those
 * set the count label. One FindBar record, stored on the webview, is the state the handlers share.
 * Turning the bar's search mode off leads to one handler that ends the search. add_find_bar has to
 * run before show_find_bar, which gets the record back through the webview.
 */
#include "gtk_find_bar.hpp"

#include <string>

#include "look/own_texts.hpp"

namespace brivane::gtk {
namespace {

constexpr const char* kFindBarKey = "brivane-find-bar";
// Wrapping lets a step past the last match go on at the first, and a step back from the first go
// on at the last.
constexpr guint32 kFindOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

// The widgets of one find bar; owned by the webview (object data), so it goes
// when the webview goes. The widgets themselves belong to the window.
struct FindBar {
    WebKitWebView* view;
    GtkWidget* bar;
    GtkWidget* entry;
    GtkWidget* count;
};

// Gives null for a webview that was given no find bar.
FindBar* find_bar_of(WebKitWebView* view) {
    return static_cast<FindBar*>(g_object_get_data(G_OBJECT(view), kFindBarKey));
}

WebKitFindController* controller(const FindBar& f) { return webkit_web_view_get_find_controller(f.view); }

void show_count(const FindBar& f, guint matches) {
    const look::OwnTexts& texts = look::own_texts();
    std::string text;
    // Zero and one have texts of their own; for 7 matches, "7" is filled into the text for
    // several.
    if (matches == 0) text = texts.no_matches;
    else if (matches == 1) text = texts.one_match;
    else text = look::fill(texts.matches, std::to_string(matches));
    gtk_label_set_text(GTK_LABEL(f.count), text.c_str());
}

void on_search_changed(GtkSearchEntry* entry, gpointer data) {
    auto& f = *static_cast<FindBar*>(data);
    const char* text = gtk_editable_get_text(GTK_EDITABLE(entry));
    // An emptied entry ends the search and wipes the old count here, since no count is asked for
    // that would replace it.
    if (!text || !*text) {
        webkit_find_controller_search_finish(controller(f));
        gtk_label_set_text(GTK_LABEL(f.count), "");
        return;
    }
    // The search marks the matches, while their number comes from the separate count request; the
    // same text and options keep the two in agreement. G_MAXUINT sets no practical limit on
    // matches.
    webkit_find_controller_search(controller(f), text, kFindOptions, G_MAXUINT);
    webkit_find_controller_count_matches(controller(f), text, kFindOptions, G_MAXUINT);
}

void next(FindBar& f) {
    // The controller has no search text before its first search, so a step asked for then does
    // nothing.
    if (webkit_find_controller_get_search_text(controller(f))) webkit_find_controller_search_next(controller(f));
}

void previous(FindBar& f) {
    if (webkit_find_controller_get_search_text(controller(f)))
        webkit_find_controller_search_previous(controller(f));
}

void on_next(GtkWidget*, gpointer data) { next(*static_cast<FindBar*>(data)); }
// The data is the search bar itself, not the FindBar. The mode change sets off on_mode_changed,
// which does the cleaning up.
void on_close(GtkWidget*, gpointer bar) { gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar), FALSE); }
void on_previous(GtkWidget*, gpointer data) { previous(*static_cast<FindBar*>(data)); }

gboolean on_previous_key(GtkWidget*, GVariant*, gpointer data) {
    previous(*static_cast<FindBar*>(data));
    // TRUE marks the key as handled, so it goes no further.
    return TRUE;
}

void on_counted(WebKitFindController*, guint matches, gpointer data) {
    show_count(*static_cast<FindBar*>(data), matches);
}

void on_failed(WebKitFindController*, gpointer data) { show_count(*static_cast<FindBar*>(data), 0); }

// Closing (Escape, the close button) ends the search: the highlights go and
// the keys go back to the page.
void on_mode_changed(GObject* bar, GParamSpec*, gpointer data) {
    auto& f = *static_cast<FindBar*>(data);
    // The notification comes on opening too, when there is no search to end.
    if (gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar))) return;
    webkit_find_controller_search_finish(controller(f));
    gtk_widget_grab_focus(GTK_WIDGET(f.view));
}

// `f` goes to `clicked` unchanged, so it must be what that handler casts to: the FindBar for
// stepping, the search bar for closing.
GtkWidget* icon_button(const char* icon, std::string_view name, GCallback clicked, gpointer f) {
    const std::string text(name);
    GtkWidget* button = gtk_button_new_from_icon_name(icon);
    gtk_widget_set_tooltip_text(button, text.c_str());
    // A screen reader names the button by what it does, not by its picture.
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, text.c_str(), -1);
    // Keyboard focus stays in the entry when the button is clicked, so typing can go on.
    gtk_widget_set_focus_on_click(button, FALSE);
    g_signal_connect(button, "clicked", clicked, f);
    return button;
}

void free_find_bar(gpointer data) { delete static_cast<FindBar*>(data); }

}  // namespace

void add_find_bar(GtkWindow* window, WebKitWebView* view) {
    auto* f = new FindBar{view, gtk_search_bar_new(), gtk_search_entry_new(), gtk_label_new("")};
    // Call once per webview: setting the key again frees the earlier FindBar, which its widgets'
    // handlers still point to.
    g_object_set_data_full(G_OBJECT(view), kFindBarKey, f, free_find_bar);

    gtk_widget_set_size_request(f->entry, 260, -1);
    gtk_widget_add_css_class(f->count, "dim-label");
    gtk_widget_set_margin_start(f->count, 6);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    gtk_box_append(GTK_BOX(row), f->entry);
    const look::OwnTexts& texts = look::own_texts();
    gtk_accessible_update_property(GTK_ACCESSIBLE(f->entry), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   std::string(texts.find).c_str(), -1);
    gtk_box_append(GTK_BOX(row), icon_button("go-up-symbolic", texts.previous_match, G_CALLBACK(on_previous), f));
    gtk_box_append(GTK_BOX(row), icon_button("go-down-symbolic", texts.next_match, G_CALLBACK(on_next), f));
    gtk_box_append(GTK_BOX(row), f->count);
    // The bar's own close button has no name a screen reader could say: one
    // of ours, at the end of the row.
    GtkWidget* spacer = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    // Takes the spare width, which pushes the close button to the far end.
    gtk_widget_set_hexpand(spacer, TRUE);
    gtk_box_append(GTK_BOX(row), spacer);
    gtk_box_append(GTK_BOX(row), icon_button("window-close-symbolic", texts.close_find, G_CALLBACK(on_close), f->bar));
    gtk_search_bar_set_child(GTK_SEARCH_BAR(f->bar), row);
    // The entry sits inside the row, not directly in the search bar, so the bar has to be told
    // which entry is its own.
    gtk_search_bar_connect_entry(GTK_SEARCH_BAR(f->bar), GTK_EDITABLE(f->entry));

    // Enter and Ctrl+G go to the next match, Shift+Enter and Ctrl+Shift+G
    // to the previous one, as in other GTK find bars.
    g_signal_connect(f->entry, "search-changed", G_CALLBACK(on_search_changed), f);
    g_signal_connect(f->entry, "activate", G_CALLBACK(on_next), f);
    g_signal_connect(f->entry, "next-match", G_CALLBACK(on_next), f);
    g_signal_connect(f->entry, "previous-match", G_CALLBACK(on_previous), f);
    GtkEventController* keys = gtk_shortcut_controller_new();
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(keys),
        gtk_shortcut_new(gtk_shortcut_trigger_parse_string("<Shift>Return"),
                         gtk_callback_action_new(on_previous_key, f, nullptr)));
    // The entry takes ownership of the controller, so no unref follows.
    gtk_widget_add_controller(f->entry, keys);

    WebKitFindController* find = webkit_web_view_get_find_controller(view);
    g_signal_connect(find, "counted-matches", G_CALLBACK(on_counted), f);
    g_signal_connect(find, "failed-to-find-text", G_CALLBACK(on_failed), f);
    g_signal_connect(f->bar, "notify::search-mode-enabled", G_CALLBACK(on_mode_changed), f);

    // The bar sits above the page, in a box that takes the webview's place.
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // Taking the view out of the window drops the window's reference; this one keeps the view
    // alive until the box holds it. It must leave the window first, as a widget can have one
    // parent.
    g_object_ref(view);
    gtk_window_set_child(window, nullptr);
    gtk_widget_set_vexpand(GTK_WIDGET(view), TRUE);
    gtk_box_append(GTK_BOX(column), f->bar);
    gtk_box_append(GTK_BOX(column), GTK_WIDGET(view));
    g_object_unref(view);
    gtk_window_set_child(window, column);
}

void show_find_bar(WebKitWebView* view) {
    FindBar* f = find_bar_of(view);
    if (!f) return;
    // On a bar already open this changes nothing, and the calls below still bring the focus back
    // and select the text.
    gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(f->bar), TRUE);
    gtk_widget_grab_focus(f->entry);
    gtk_editable_select_region(GTK_EDITABLE(f->entry), 0, -1);
}

}  // namespace brivane::gtk
