// Pop-up windows: a named window.open of a service page (sign-in, payment)
// becomes a child window related to its opener, sharing the session, so
// window.opener and postMessage work as in a browser. The child is a plain
// page: no document-start scripts, no page-to-shell channel, no menu, no
// accelerators of the application; it closes with window.close() and never
// outlives the window that opened it.
#include "gtk_page_needs.hpp"

namespace brivane::gtk {
namespace {

constexpr int kDefaultWidth = 520;
constexpr int kDefaultHeight = 680;

void follow_title(WebKitWebView* view, GParamSpec*, gpointer window) {
    const char* title = webkit_web_view_get_title(view);
    if (title && *title) gtk_window_set_title(GTK_WINDOW(window), title);
}

}  // namespace

std::string GtkPageNeeds::outside_popups(const std::string& script) {
    // A block, not a function: the scripts' top-level assignments and
    // declarations stay global. At document start no page script has run,
    // so the user agent is the one the view's settings give.
    return std::string("if (navigator.userAgent.indexOf('") + kPopupAgentMark + "') < 0) {\n" + script +
           "\n}\n";
}

GtkWidget* GtkPageNeeds::on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
    auto* self = static_cast<GtkPageNeeds*>(data);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* target = request ? webkit_uri_request_get_uri(request) : nullptr;
    const char* name = webkit_navigation_action_get_frame_name(action);
    const platform::PopupRequest popup{page_of(view), target ? target : "", name ? name : "",
                                       is_popup(view), self->frames_of(view)};
    const platform::PopupDecision decision = self->hooks_.on_popup_request
                                                 ? self->hooks_.on_popup_request(popup)
                                                 : platform::PopupDecision::Refuse;
    switch (decision) {
    case platform::PopupDecision::OpenChild: return self->open_child(view);
    case platform::PopupDecision::OpenExternal:
        (void)self->open_with_system_(popup.target_url);  // a missing handler is silent
        return nullptr;
    case platform::PopupDecision::Refuse: return nullptr;
    }
    return nullptr;
}

GtkWidget* GtkPageNeeds::open_child(WebKitWebView* opener) {
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(opener));
    if (!root || !GTK_IS_WINDOW(root)) return nullptr;

    // Related: the same web process and session as the opener. The engine
    // gives a related page its opener's user content (document-start scripts
    // and the message channel) whatever content manager the view is given;
    // what it does keep per view is the settings, so the child's user agent
    // carries a mark the program's scripts check before they do anything.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitSettings* settings = webkit_settings_new();
    const std::string agent =
        std::string(webkit_settings_get_user_agent(webkit_web_view_get_settings(opener))) + kPopupAgentMark;
    webkit_settings_set_user_agent(settings, agent.c_str());
    auto* child = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
                                               "related-view", opener,
                                               "user-content-manager", content,
                                               "settings", settings,
                                               nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    watch(child, true);
    // While it is open its opener does not leave the service's pages.
    view_states_[child].opener = opener;
    ++view_states_[opener].open_popups;

    // A plain window outside the application: no menu bar, none of the
    // application's accelerators, and the program ends with its main window.
    GtkWidget* window = gtk_window_new();
    gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(root));
    gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
    gtk_window_set_title(GTK_WINDOW(window), gtk_window_get_title(GTK_WINDOW(root)));
    gtk_window_set_default_size(GTK_WINDOW(window), kDefaultWidth, kDefaultHeight);
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(child));
    g_signal_connect_object(child, "notify::title", G_CALLBACK(follow_title), window, GConnectFlags{});

    g_signal_connect(child, "ready-to-show", G_CALLBACK(+[](WebKitWebView* view, gpointer) {
        GdkRectangle geometry{};
        webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
        GtkRoot* shown = gtk_widget_get_root(GTK_WIDGET(view));
        if (!shown) return;
        if (geometry.width > 0 && geometry.height > 0)
            gtk_window_set_default_size(GTK_WINDOW(shown), geometry.width, geometry.height);
        gtk_window_present(GTK_WINDOW(shown));
    }), nullptr);
    // window.close() from the page (or from its opener).
    g_signal_connect(child, "close", G_CALLBACK(+[](WebKitWebView* view, gpointer) {
        if (GtkRoot* closing = gtk_widget_get_root(GTK_WIDGET(view))) gtk_window_destroy(GTK_WINDOW(closing));
    }), nullptr);
    return GTK_WIDGET(child);
}

}  // namespace brivane::gtk
