#include "gtk_backend.hpp"

#include <chrono>
#include <cstdio>
#include <future>
#include <utility>

#include "gtk_color_scheme.hpp"
#include "gtk_desktop_app.hpp"
#include "gtk_comforts.hpp"
#include "gtk_engine_tuning.hpp"
#include "gtk_menu.hpp"
#include "gtk_recovery.hpp"
#include "gtk_shutdown.hpp"
#include "look/css_text.hpp"
#include "main_loop.hpp"
#include "util/diagnostics.hpp"

namespace brivane::gtk {
namespace {

// The window's own background, shown before the webview paints: a style
// class of our own so no other widget is touched.
void install_window_background(GtkWidget* window, const std::string& label, const Rgba& colour) {
    const std::string css_class = "brivane-window-" + label;
    const std::string css = "window." + css_class + " { background-color: " + look::css_rgba(colour) + "; }";
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.c_str(), static_cast<gssize>(css.size()));
    gtk_style_context_add_provider_for_display(gtk_widget_get_display(window),
                                               GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
    gtk_widget_add_css_class(window, css_class.c_str());
}

std::string page_address(const std::string& origin, const std::string& url) {
    if (url.find("://") != std::string::npos) return url;
    if (!url.empty() && url.front() == '/') return origin + url;
    return origin + "/" + url;
}

}  // namespace

GtkBackend::GtkBackend(std::string application_id) : app_id_(std::move(application_id)) {
    // One instance per user: the first start owns the identifier on the
    // session bus; a later start hands itself over to it (its window comes to
    // the front) and ends with 0, so two processes never share the profile.
    // A restart lets the name go before it starts the new instance (shutdown).
    app_ = gtk_application_new(app_id_.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    page_needs_ = std::make_unique<GtkPageNeeds>(app_, [this](const std::string& url) { return open_with_system(url); });
}

GtkBackend::~GtkBackend() {
    close_main_loop();
    page_needs_.reset();
    windows_.clear();
    if (session_) g_object_unref(session_);
    if (ephemeral_session_) g_object_unref(ephemeral_session_);
    if (app_) g_object_unref(app_);
}

void GtkBackend::set_local_handler(platform::LocalHandler handler) {
    local_origin_.set_handler(std::move(handler));
}

void GtkBackend::add_shell_world_script(std::string script) {
    shell_world_scripts_.push_back(std::move(script));
}

void GtkBackend::add_document_start_script(std::string script) {
    document_start_scripts_.push_back(std::move(script));
}

void GtkBackend::set_hooks(platform::Hooks hooks) { hooks_ = std::move(hooks); }

int GtkBackend::run(std::function<Result<void>()> on_ready) {
    name_program(app_id_);
    if (!gtk_init_check()) {
        std::fprintf(stderr, "cannot open a display for the window\n");
        close_main_loop();
        return kFatalExitCode;
    }
    name_display(app_id_);
    on_ready_ = std::move(on_ready);
    const gulong handler = g_signal_connect(app_, "activate", G_CALLBACK(on_activate), this);
    // No arguments go to GApplication: the program interprets none.
    const int status = g_application_run(G_APPLICATION(app_), 0, nullptr);
    g_signal_handler_disconnect(app_, handler);
    close_main_loop();
    if (start_failed_) return kFatalExitCode;
    return status;
}

void GtkBackend::on_activate(GApplication*, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    if (self->activated_) {
        // Another start of the program handed itself over to this one.
        if (!self->shut_down_) self->present_windows();
        return;
    }
    self->activated_ = true;
    // Hold the application while the ready work runs, so a failure before
    // any window exists still ends the loop through quit() and nothing else.
    g_application_hold(G_APPLICATION(self->app_));
    self->readying_ = true;
    Result<void> ready = self->on_ready_ ? self->on_ready_() : Result<void>{};
    self->readying_ = false;
    g_application_release(G_APPLICATION(self->app_));
    if (!ready) {
        self->start_failed_ = true;
        g_application_quit(G_APPLICATION(self->app_));
        return;
    }
    // Shown once the menu bar is in place, so the first size counts it.
    self->present_windows();
}

void GtkBackend::present_windows() {
    for (auto& [label, record] : windows_) gtk_window_present(record.window->gtk_window());
}

bool GtkBackend::post(std::function<void()> work) { return post_to_main(std::move(work)); }

void GtkBackend::quit() { g_application_quit(G_APPLICATION(app_)); }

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

WebKitNetworkSession* GtkBackend::network_session(bool incognito) {
    if (incognito) {
        if (!ephemeral_session_) {
            ephemeral_session_ = webkit_network_session_new_ephemeral();
            page_needs_->watch_session(ephemeral_session_);
        }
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
        page_needs_->watch_session(session_);
    }
    return session_;
}

Result<platform::WebView*> GtkBackend::create_window(const WindowSettings& settings) {
    if (windows_.count(settings.label)) return fail("a window labelled " + settings.label + " exists");
    WebKitWebContext* context = program_web_context();
    local_origin_.register_with(context);
    page_needs_->watch_context(context);

    GtkWidget* window = gtk_application_window_new(app_);
    gtk_window_set_title(GTK_WINDOW(window), settings.title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window), settings.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window), settings.decorations);
    // `center`: GTK 4 has no call that positions a toplevel; the window
    // manager places new windows (centred by most of them). Nothing to do.
    // Light or dark as the pages get it, so no light window shows before a
    // dark page paints.
    const Rgba canvas = look::window_colour(desktop_color_scheme(), settings.background);
    install_window_background(window, settings.label, canvas);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::vector<std::string> shell_scripts{ipc_transport_script()};
    shell_scripts.insert(shell_scripts.end(), shell_world_scripts_.begin(), shell_world_scripts_.end());
    auto add = [content](const std::string& source, const char* world) {
        const auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
        const auto time = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
        // Pop-up windows get every script of their opener: each one does
        // nothing there.
        const std::string text = GtkPageNeeds::outside_popups(source);
        WebKitUserScript* script =
            world ? webkit_user_script_new_for_world(text.c_str(), frames, time, world, nullptr,
                                                     nullptr)
                  : webkit_user_script_new(text.c_str(), frames, time, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    };
    for (const std::string& source : shell_scripts) add(source, kShellWorld);
    for (const std::string& source : document_start_scripts_) add(source, nullptr);

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
                                              "web-context", context,
                                              "network-session", network_session(settings.incognito),
                                              "user-content-manager", content,
                                              nullptr));
    g_object_unref(content);
    const GdkRGBA background{canvas.r / 255.0f, canvas.g / 255.0f, canvas.b / 255.0f, canvas.a / 255.0f};
    webkit_web_view_set_background_color(view, &background);
    WebKitSettings* web_settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(web_settings, FALSE);
    page_needs_->watch_view(view);
    tune_process_swaps(view, kLocalOrigin);
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
    // Size and minimum size are the page area's; there is no maximum.
    size_by_page_area(GTK_WINDOW(window), GTK_WIDGET(view), settings);
    add_writing_comforts(GTK_WINDOW(window), view, hooks_);

    WindowRecord record;
    record.window = std::make_unique<GtkWindowHandle>(settings.label, GTK_WINDOW(window));
    record.view = std::make_shared<GtkWebViewHandle>(settings.label, *record.window, view, hooks_);
    record.view->attach();
    watch_web_process(record.view, hooks_);
    platform::WebView* handle = record.view.get();
    windows_.emplace(settings.label, std::move(record));
    g_object_set_data_full(G_OBJECT(window), "brivane-label", g_strdup(settings.label.c_str()), g_free);
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), this);

    GtkPageNeeds::load_as_program(view, page_address(kLocalOrigin, settings.url));
    if (!readying_) gtk_window_present(GTK_WINDOW(window));
    return handle;
}

void GtkBackend::on_window_destroy(GtkWidget* widget, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    const char* label = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), "brivane-label"));
    if (label) self->windows_.erase(label);
}

platform::WebView* GtkBackend::webview(const std::string& label) {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.view.get();
}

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
    return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
           "." + std::to_string(webkit_get_micro_version());
}

Result<void> GtkBackend::set_application_menu(const menu::MenuBar& bar) {
    if (bar.submenus.empty()) return {};
    // The menu itself is gtk_menu's; the backend supplies where its choices
    // go, which webview its editing entries act on, and how Quit ends the loop.
    MenuHooks hooks;
    hooks.on_event = [this](const std::string& item_id) {
        if (hooks_.on_menu_event) hooks_.on_menu_event(item_id);
    };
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
    std::string message = error ? error->message : "cannot open " + url;
    g_clear_error(&error);
    return fail(message);
}

}  // namespace brivane::gtk

namespace brivane::gtk {

// What the pages did last reaches the engine's network process first; then
// the pages close and the network session goes (the network process writes
// the profile's cookies and storage when it is told to close, or when this
// process's connection to it ends); last the bus name goes, so that a new
// instance started afterwards is the primary one. Each wait is bounded.
void GtkBackend::shutdown() {
    if (std::this_thread::get_id() != main_thread_) {
        // GTK and the engine live on the main thread: hand the work over and
        // wait for it, boundedly (an update hand-off comes from a worker).
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        if (post_to_main([this, done] {
                shutdown();
                done->set_value();
            })) {
            finished.wait_for(std::chrono::seconds(10));
        }
        return;
    }
    if (shut_down_) return;
    shut_down_ = true;
    // Whoever asked ends the process right after; closing the last window
    // must not end the loop under a worker that still has to do so.
    g_application_hold(G_APPLICATION(app_));

    std::vector<WebKitWebView*> views;
    for (auto& [label, record] : windows_) views.push_back(record.view->web_view());
    settle_pages(views, std::chrono::seconds(2));
    // Looked up again: the loop ran, a window may have closed meanwhile.
    std::vector<GtkWindow*> open;
    for (auto& [label, record] : windows_) open.push_back(record.window->gtk_window());
    for (GtkWindow* window : open) gtk_window_destroy(window);
    if (session_) g_object_unref(std::exchange(session_, nullptr));
    if (ephemeral_session_) g_object_unref(std::exchange(ephemeral_session_, nullptr));

    release_application_name(G_APPLICATION(app_));
}

}  // namespace brivane::gtk
