/*
 * Runs the application on GTK 4 and WebKitGTK: it drives the main loop, creates windows that hold
 * one webview each, and keeps their records in windows_ by label until GTK destroys them. run()
 * blocks in the GApplication loop, whose activate signal calls the ready work once. Start scripts
 * are read when a window is created, so one added later does not reach windows that already exist.
 * Webviews share one of two network sessions, persistent or ephemeral, each created at first use.
 */
#include "gtk_backend.hpp"

#include <cstdio>

#include "gtk_comforts.hpp"
#include "gtk_menu.hpp"
#include "main_loop.hpp"

namespace brivane::gtk {
namespace {

// What run() returns both when no display can be opened and when the ready work fails.
constexpr int kStartupFailure = 101;

std::string css_colour(const Rgba& c) {
    char text[64];
    // CSS takes the colour channels as 0 to 255 but alpha as 0 to 1, hence the division.
    std::snprintf(text, sizeof text, "rgba(%u,%u,%u,%.4f)", unsigned{c.r}, unsigned{c.g},
                  unsigned{c.b}, c.a / 255.0);
    return text;
}

// The window's own background, shown before the webview paints: a style
// class of our own so no other widget is touched.
void install_window_background(GtkWidget* window, const std::string& label, const Rgba& colour) {
    const std::string css_class = "brivane-window-" + label;
    const std::string css = "window." + css_class + " { background-color: " + css_colour(colour) + "; }";
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.c_str(), static_cast<gssize>(css.size()));
    // The provider applies to the whole display, so the label in the class name is what keeps one
    // window's colour off the others.
    gtk_style_context_add_provider_for_display(gtk_widget_get_display(window),
                                               GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The display holds its own reference, so ours can go.
    g_object_unref(provider);
    gtk_widget_add_css_class(window, css_class.c_str());
}

// Addresses with a scheme pass unchanged; others are put under the origin with one solidus
// between: "a.html" and "/a.html" give the same address, and "" gives the origin's root.
std::string page_address(const std::string& origin, const std::string& url) {
    if (url.find("://") != std::string::npos) return url;
    if (!url.empty() && url.front() == '/') return origin + url;
    return origin + "/" + url;
}

}  // namespace

GtkBackend::GtkBackend(std::string application_id) : app_id_(std::move(application_id)) {
    // NON_UNIQUE: every start is a process of its own. A restart starts the
    // new process while the old one still runs; a unique application would
    // hand the new start to the old instance over D-Bus and exit, and the
    // old one then exits too, leaving nothing running.
    app_ = gtk_application_new(app_id_.c_str(), G_APPLICATION_NON_UNIQUE);
}

GtkBackend::~GtkBackend() {
    close_main_loop();
    // The window records go while the sessions and the application still exist. Sessions are
    // created on demand, so either may be null below.
    windows_.clear();
    if (session_) g_object_unref(session_);
    if (ephemeral_session_) g_object_unref(ephemeral_session_);
    if (app_) g_object_unref(app_);
}

void GtkBackend::set_local_handler(platform::LocalHandler handler) {
    local_origin_.set_handler(std::move(handler));
}

void GtkBackend::add_document_start_script(std::string script) {
    document_start_scripts_.push_back(std::move(script));
}

void GtkBackend::set_hooks(platform::Hooks hooks) { hooks_ = std::move(hooks); }

int GtkBackend::run(std::function<Result<void>()> on_ready) {
    if (!gtk_init_check()) {
        std::fprintf(stderr, "cannot open a display for the window\n");
        close_main_loop();
        return kStartupFailure;
    }
    on_ready_ = std::move(on_ready);
    const gulong handler = g_signal_connect(app_, "activate", G_CALLBACK(on_activate), this);
    // No arguments go to GApplication: the program interprets none.
    const int status = g_application_run(G_APPLICATION(app_), 0, nullptr);
    // The handler carries a bare `this`, so it must not stay connected once the run is over.
    g_signal_handler_disconnect(app_, handler);
    close_main_loop();
    // Quitting the application does not by itself give a failing status, so the flag set in
    // on_activate carries the failure out of the loop.
    if (start_failed_) return kStartupFailure;
    return status;
}

void GtkBackend::on_activate(GApplication*, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    // GApplication may emit activate more than once; the ready work must run only the first time.
    if (self->activated_) return;
    self->activated_ = true;
    // Hold the application while the ready work runs, so a failure before
    // any window exists still ends the loop through quit() and nothing else.
    g_application_hold(G_APPLICATION(self->app_));
    Result<void> ready = self->on_ready_ ? self->on_ready_() : Result<void>{};
    // After a success the loop goes on only while something else, such as an open window, keeps
    // the application alive.
    g_application_release(G_APPLICATION(self->app_));
    if (!ready) {
        self->start_failed_ = true;
        g_application_quit(G_APPLICATION(self->app_));
    }
}

bool GtkBackend::post(std::function<void()> work) { return post_to_main(std::move(work)); }

void GtkBackend::quit() { g_application_quit(G_APPLICATION(app_)); }

// Only composes the path, the user data directory plus the application id; it creates nothing.
// GLib's string is copied before it is freed.
std::string GtkBackend::profile_data_dir() const {
    gchar* path = g_build_filename(g_get_user_data_dir(), app_id_.c_str(), nullptr);
    std::string out = path;
    g_free(path);
    return out;
}

std::string GtkBackend::profile_cache_dir() const {
    gchar* path = g_build_filename(g_get_user_cache_dir(), app_id_.c_str(), nullptr);
    std::string out = path;
    g_free(path);
    return out;
}

// The caller borrows the result; the backend keeps the reference until its destructor. All
// incognito windows share the one ephemeral session, so they see each other's cookies, which are
// never written to disk.
WebKitNetworkSession* GtkBackend::network_session(bool incognito) {
    if (incognito) {
        if (!ephemeral_session_) ephemeral_session_ = webkit_network_session_new_ephemeral();
        return ephemeral_session_;
    }
    if (!session_) {
        const std::string data = profile_data_dir();
        session_ = webkit_network_session_new(data.c_str(), profile_cache_dir().c_str());
        // Cookies live in a file of the profile, so sign-in survives a restart.
        gchar* cookies = g_build_filename(data.c_str(), "cookies.sqlite", nullptr);
        webkit_cookie_manager_set_persistent_storage(
            webkit_network_session_get_cookie_manager(session_), cookies,
            WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        g_free(cookies);
    }
    return session_;
}

Result<platform::WebView*> GtkBackend::create_window(const WindowSettings& settings) {
    // Labels are the keys of windows_, and emplace below would not replace an existing record, so
    // a duplicate is turned away before any widget is made.
    if (windows_.count(settings.label)) return fail("a window labelled " + settings.label + " exists");
    WebKitWebContext* context = webkit_web_context_get_default();
    local_origin_.register_with(context);

    GtkWidget* window = gtk_application_window_new(app_);
    gtk_window_set_title(GTK_WINDOW(window), settings.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(settings.width),
                                static_cast<int>(settings.height));
    // The minimum size is the size request of the window's content; there is
    // no maximum.
    gtk_widget_set_size_request(window, static_cast<int>(settings.min_width),
                                static_cast<int>(settings.min_height));
    gtk_window_set_resizable(GTK_WINDOW(window), settings.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window), settings.decorations);
    // `center`: GTK 4 has no call that positions a toplevel; the window
    // manager places new windows (centred by most of them). Nothing to do.
    install_window_background(window, settings.label, settings.background);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Scripts run in the order they are added, so the transport is in place before the program's
    // own. They go into the top frame only; the two null lists mean no filter by address.
    std::vector<std::string> scripts{ipc_transport_script()};
    scripts.insert(scripts.end(), document_start_scripts_.begin(), document_start_scripts_.end());
    for (const std::string& source : scripts) {
        WebKitUserScript* script = webkit_user_script_new(
            source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }

    // These three properties can be set only at construction, which is why the view is made with
    // g_object_new.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
                                              "web-context", context,
                                              "network-session", network_session(settings.incognito),
                                              "user-content-manager", content,
                                              nullptr));
    // The view holds its own reference to the content manager.
    g_object_unref(content);
    // The view paints its own background, so it gets the same colour as the window, scaled from
    // 0..255 to 0..1.
    const GdkRGBA background{settings.background.r / 255.0f, settings.background.g / 255.0f,
                             settings.background.b / 255.0f, settings.background.a / 255.0f};
    webkit_web_view_set_background_color(view, &background);
    WebKitSettings* web_settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(web_settings, FALSE);
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
    add_writing_comforts(GTK_WINDOW(window), view, hooks_);

    WindowRecord record;
    record.window = std::make_unique<GtkWindowHandle>(settings.label, GTK_WINDOW(window));
    // The view handle is given a reference to the window handle. Both live on the heap, so moving
    // the record into the map leaves that reference and the returned pointer valid.
    record.view = std::make_shared<GtkWebViewHandle>(settings.label, *record.window, view, hooks_);
    record.view->attach();
    platform::WebView* handle = record.view.get();
    windows_.emplace(settings.label, std::move(record));
    // The widget owns this copy of the label, which on_window_destroy reads to find the record;
    // g_free releases it with the widget.
    g_object_set_data_full(G_OBJECT(window), "brivane-label", g_strdup(settings.label.c_str()), g_free);
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), this);

    // Loading comes after the scripts, the handle and the signal are in place, so the first
    // document already has them.
    webkit_web_view_load_uri(view, page_address(kLocalOrigin, settings.url).c_str());
    gtk_window_present(GTK_WINDOW(window));
    return handle;
}

void GtkBackend::on_window_destroy(GtkWidget* widget, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    const char* label = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), "brivane-label"));
    // Erasing drops the backend's hold on both handles, so pointers from create_window(),
    // webview() or windows() must not be used past this point. The label belongs to the widget,
    // not the record, so it stays readable during the erase.
    if (label) self->windows_.erase(label);
}

platform::WebView* GtkBackend::webview(const std::string& label) {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.view.get();
}

// The vector is a snapshot of borrowed pointers: closing a window does not remove its entry from a
// list already returned.
std::vector<platform::Window*> GtkBackend::windows() {
    std::vector<platform::Window*> out;
    for (auto& [label, record] : windows_) out.push_back(record.window.get());
    return out;
}

GtkWindow* GtkBackend::gtk_window(const std::string& label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.window->gtk_window();
}

WebKitWebView* GtkBackend::web_view(const std::string& label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.view->web_view();
}

Result<std::string> GtkBackend::framework_version() const {
    // These calls report the WebKitGTK library loaded at run time, not the headers the program was
    // built with.
    return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
           "." + std::to_string(webkit_get_micro_version());
}

Result<void> GtkBackend::set_application_menu(const menu::MenuBar& bar) {
    // An empty bar counts as success and installs no menu.
    if (bar.submenus.empty()) return {};
    // The menu itself is gtk_menu's; the backend supplies where its choices
    // go, which webview its editing entries act on, and how Quit ends the loop.
    MenuHooks hooks;
    // Reads hooks_ at each choice, so hooks set after the menu still take effect. The callbacks
    // capture `this`, so the backend must outlive them.
    hooks.on_event = [this](const std::string& item_id) {
        if (hooks_.on_menu_event) hooks_.on_menu_event(item_id);
    };
    // Finds the view by comparing window pointers; a window that is not in windows_ gives null.
    hooks.webview_of = [this](GtkWindow* window) -> WebKitWebView* {
        for (auto& [label, record] : windows_) {
            if (record.window->gtk_window() == window) return record.view->web_view();
        }
        return nullptr;
    };
    hooks.quit = [this] { quit(); };
    return install_menu_bar(app_, bar, std::move(hooks));
}

Result<void> GtkBackend::open_with_system(const std::string& url) {
    GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(gdk_display_get_default());
    GError* error = nullptr;
    const gboolean opened =
        g_app_info_launch_default_for_uri(url.c_str(), G_APP_LAUNCH_CONTEXT(launch), &error);
    g_object_unref(launch);
    if (opened) return {};
    // The text is copied before g_clear_error frees the error that owns it.
    std::string message = error ? error->message : "cannot open " + url;
    g_clear_error(&error);
    return fail(message);
}

}  // namespace brivane::gtk
