// Desktop notifications: the pages' own (granted to the service origin from
// the start, so a page that only checks Notification.permission sees
// "granted") and the program's note about a saved download. Both go through
// the application's notifications; activating a page's notification presents
// its window and tells the page.
#include <glib/gstdio.h>

#include <cstdio>

#include "gtk_page_needs.hpp"
#include "look/own_texts.hpp"

namespace brivane::gtk {
namespace {

constexpr const char* kPageAction = "brivane-notification";
constexpr const char* kOpenAction = "brivane-download-open";
constexpr const char* kShowAction = "brivane-download-show";

std::string page_notification_id(const std::string& token) { return "brivane-page-" + token; }

// Pages and sub-frames cannot reach these, but every program on the session
// bus can activate the application's actions: each carries a token of 128
// random bits naming one notification the program showed this run, and
// does nothing for any other.
void add_action(GtkApplication* app, const char* name, GCallback handler, gpointer self) {
    GSimpleAction* action = g_simple_action_new(name, G_VARIANT_TYPE_STRING);
    g_signal_connect(action, "activate", handler, self);
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action));
    g_object_unref(action);
}

void show_in_file_manager(const std::string& path, const GtkPageNeeds::OpenWithSystem& open) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    gchar* folder_path = g_path_get_dirname(path.c_str());
    gchar* folder = g_filename_to_uri(folder_path, nullptr, nullptr);
    g_free(folder_path);
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    bool shown = false;
    if (bus && uri) {
        // The file manager's interface selects the file in its folder; not
        // every desktop has one.
        const gchar* items[] = {uri, nullptr};
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", items, ""), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        if (reply) {
            shown = true;
            g_variant_unref(reply);
        }
    }
    if (!shown && folder) (void)open(folder);
    if (bus) g_object_unref(bus);
    g_free(uri);
    g_free(folder);
}

}  // namespace


void GtkPageNeeds::install_actions() {
    if (!app_) return;
    add_action(app_, kPageAction, G_CALLBACK(+[](GSimpleAction*, GVariant* token, gpointer self) {
        static_cast<GtkPageNeeds*>(self)->activate_notification(g_variant_get_string(token, nullptr));
    }), this);
    add_action(app_, kOpenAction, G_CALLBACK(+[](GSimpleAction*, GVariant* token, gpointer self) {
        static_cast<GtkPageNeeds*>(self)->open_download(g_variant_get_string(token, nullptr), false);
    }), this);
    add_action(app_, kShowAction, G_CALLBACK(+[](GSimpleAction*, GVariant* token, gpointer self) {
        static_cast<GtkPageNeeds*>(self)->open_download(g_variant_get_string(token, nullptr), true);
    }), this);
}

void GtkPageNeeds::remove_actions() {
    if (!app_) return;
    for (const char* name : {kPageAction, kOpenAction, kShowAction})
        g_action_map_remove_action(G_ACTION_MAP(app_), name);
}

void GtkPageNeeds::watch_context(WebKitWebContext* context) {
    for (const auto& [object, handler] : global_handlers_)
        if (object == G_OBJECT(context)) return;
    const gulong handler = g_signal_connect(context, "initialize-notification-permissions",
                                            G_CALLBACK(on_initialize_notifications), this);
    global_handlers_.emplace_back(G_OBJECT(g_object_ref(context)), handler);
}

void GtkPageNeeds::on_initialize_notifications(WebKitWebContext* context, gpointer data) {
    auto* self = static_cast<GtkPageNeeds*>(data);
    GList* allowed = nullptr;
    for (const std::string& origin : self->hooks_.notification_origins)
        allowed = g_list_prepend(allowed, webkit_security_origin_new_for_uri(origin.c_str()));
    webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
    g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

gboolean GtkPageNeeds::on_show_notification(WebKitWebView* view, WebKitNotification* notification,
                                            gpointer data) {
    auto* self = static_cast<GtkPageNeeds*>(data);
    // A pop-up's page is no page of the program's: it shows nothing.
    if (is_popup(view) || !self->app_ || !self->hooks_.new_token || !self->hooks_.notification_text) return TRUE;
    const std::string token = self->hooks_.new_token();
    auto record = std::make_unique<Notification>();
    record->notification = WEBKIT_NOTIFICATION(g_object_ref(notification));
    record->view = view;
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&record->view));
    // The page closed it (or replaced it by one with the same tag).
    record->closed_handler = g_signal_connect(
        notification, "closed", G_CALLBACK(+[](WebKitNotification* n, gpointer owner) {
            static_cast<GtkPageNeeds*>(owner)->withdraw(std::to_string(webkit_notification_get_id(n)), true);
        }), self);

    // The desktop's notification server may read markup in what it shows:
    // the page's words reach it as text only.
    const char* title = webkit_notification_get_title(notification);
    GNotification* shown = g_notification_new(self->hooks_.notification_text(title ? title : "").c_str());
    if (const char* body = webkit_notification_get_body(notification); body && *body)
        g_notification_set_body(shown, self->hooks_.notification_text(body).c_str());
    g_notification_set_default_action_and_target(shown, (std::string("app.") + kPageAction).c_str(), "s",
                                                 token.c_str());
    g_application_send_notification(G_APPLICATION(self->app_), page_notification_id(token).c_str(), shown);
    g_object_unref(shown);
    self->notifications_.emplace(token, std::move(record));
    return TRUE;
}

void GtkPageNeeds::activate_notification(const std::string& token) {
    auto it = notifications_.find(token);
    if (it == notifications_.end()) return;
    if (WebKitWebView* view = it->second->view) {
        if (GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view)); root && GTK_IS_WINDOW(root))
            gtk_window_present(GTK_WINDOW(root));
    }
    webkit_notification_clicked(it->second->notification);
}

// `by_engine_id`: the engine's number of the notification (in decimal), not our token.
void GtkPageNeeds::withdraw(const std::string& key, bool by_engine_id) {
    auto it = notifications_.begin();
    if (by_engine_id) {
        while (it != notifications_.end() &&
               std::to_string(webkit_notification_get_id(it->second->notification)) != key)
            ++it;
    } else {
        it = notifications_.find(key);
    }
    if (it == notifications_.end()) return;
    if (app_) g_application_withdraw_notification(G_APPLICATION(app_), page_notification_id(it->first).c_str());
    notifications_.erase(it);
}

void GtkPageNeeds::saved(const std::string& path) {
    if (!app_ || !hooks_.new_token || !hooks_.identify_saved) return;
    auto file = hooks_.identify_saved(path);
    if (!file) return;
    const std::string token = hooks_.new_token();
    saved_.emplace(token, *file);
    gchar* name = g_path_get_basename(path.c_str());
    const look::OwnTexts& texts = look::own_texts();
    GNotification* note = g_notification_new(std::string(texts.saved_title).c_str());
    g_notification_set_body(note, name);
    g_free(name);
    g_notification_add_button_with_target(note, std::string(texts.open).c_str(),
                                          (std::string("app.") + kOpenAction).c_str(), "s", token.c_str());
    g_notification_add_button_with_target(note, std::string(texts.show_in_folder).c_str(),
                                          (std::string("app.") + kShowAction).c_str(), "s", token.c_str());
    g_application_send_notification(G_APPLICATION(app_), ("brivane-download-" + token).c_str(), note);
    g_object_unref(note);
}

void GtkPageNeeds::open_download(const std::string& token, bool in_folder) {
    auto it = saved_.find(token);
    if (it == saved_.end()) return;
    // Only the file this run saved: not another one put under its name since.
    if (!hooks_.still_saved || !hooks_.still_saved(it->second)) {
        std::fprintf(stderr, "download: %s is no longer the file that was saved; not opened\n",
                     it->second.path.c_str());
        return;
    }
    if (in_folder) {
        show_in_file_manager(it->second.path, open_with_system_);
        return;
    }
    gchar* uri = g_filename_to_uri(it->second.path.c_str(), nullptr, nullptr);
    if (uri) (void)open_with_system_(uri);
    g_free(uri);
}

}  // namespace brivane::gtk
