// The GTK 4 + WebKitGTK 6.0 backend: one GtkApplication, its windows each
// holding one WebKitWebView, the local origin and the system's URL handlers.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "gtk_page_needs.hpp"
#include "gtk_webview.hpp"
#include "gtk_window.hpp"
#include "local_origin.hpp"
#include "platform/platform.hpp"

namespace brivane::gtk {

class GtkBackend final : public platform::Backend {
public:
    // `application_id` names the application towards the desktop and names
    // the webview's profile folders.
    explicit GtkBackend(std::string application_id);
    ~GtkBackend() override;
    GtkBackend(const GtkBackend&) = delete;
    GtkBackend& operator=(const GtkBackend&) = delete;

    std::string local_origin() const override { return kLocalOrigin; }
    void set_local_handler(platform::LocalHandler handler) override;
    void add_document_start_script(std::string script) override;
    void add_shell_world_script(std::string script) override;
    void set_hooks(platform::Hooks hooks) override;
    int run(std::function<Result<void>()> on_ready) override;
    bool post(std::function<void()> work) override;
    void quit() override;
    Result<platform::WebView*> create_window(const WindowSettings& window) override;
    platform::WebView* webview(const std::string& window_label) override;
    std::vector<platform::Window*> windows() override;
    Result<void> set_application_menu(const menu::MenuBar& bar) override;
    Result<void> open_with_system(const std::string& url) override;
    Result<std::string> framework_version() const override;
    void shutdown() override;
    void set_page_needs(platform::PageNeedsHooks hooks) override { page_needs_->set_hooks(std::move(hooks)); }

    // What the native menu builds on. Main thread; null before run().
    GtkApplication* application() const { return app_; }
    GtkWindow* gtk_window(const std::string& label) const;
    WebKitWebView* web_view(const std::string& label) const;
    const platform::Hooks& hooks() const { return hooks_; }

    // Where the webview keeps its profile and its cache.
    std::string profile_data_dir() const;
    std::string profile_cache_dir() const;

private:
    struct WindowRecord {
        std::unique_ptr<GtkWindowHandle> window;
        std::shared_ptr<GtkWebViewHandle> view;
    };

    static void on_activate(GApplication* app, gpointer self);
    static void on_window_destroy(GtkWidget* widget, gpointer self);
    void present_windows();
    WebKitNetworkSession* network_session(bool incognito);

    std::string app_id_;
    GtkApplication* app_ = nullptr;
    WebKitNetworkSession* session_ = nullptr;
    WebKitNetworkSession* ephemeral_session_ = nullptr;
    LocalOrigin local_origin_;
    std::vector<std::string> document_start_scripts_;
    std::vector<std::string> shell_world_scripts_;
    platform::Hooks hooks_;
    std::map<std::string, WindowRecord> windows_;
    std::function<Result<void>()> on_ready_;
    bool activated_ = false;
    bool start_failed_ = false;
    bool readying_ = false;   // the ready work runs: windows are shown after it
    bool shut_down_ = false;  // shutdown() ran: the process is ending
    std::thread::id main_thread_ = std::this_thread::get_id();
    std::unique_ptr<GtkPageNeeds> page_needs_;  // permissions, downloads, pop-ups
};

}  // namespace brivane::gtk
