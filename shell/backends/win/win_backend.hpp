// The Win32 backend: the message loop, the window from the settings, the menu
// bar (an HMENU with an accelerator table), the system's handler for
// addresses, and the page area, which WebView2 fills where its runtime is
// installed and which otherwise says that the runtime is missing.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "look/color_scheme.hpp"
#include "platform/platform.hpp"

namespace brivane::win {

class WinBackend;
struct Engine;

class WinWindow final : public platform::Window {
public:
    WinWindow(WinBackend& backend, const WindowSettings& settings);
    ~WinWindow() override;

    Result<void> create();
    void show();
    // In place of the page: the runtime is missing, and where to get it.
    void show_runtime_missing();
    // Who lays out the page area when the window's size changes.
    void set_content(std::function<void(const RECT&)> content) { content_ = std::move(content); }
    HWND hwnd() const { return hwnd_; }
    bool shows_notice() const { return notice_ != nullptr; }
    const WindowSettings& settings() const { return settings_; }
    // Keeps the client area at the settings' size once the menu bar takes
    // its share of the window.
    void fit_client_area();

    const std::string& label() const override { return settings_.label; }
    std::string title() const override;
    std::string theme() const override { return std::string(look::scheme_name(scheme_)); }
    std::optional<platform::Position> inner_position() const override;
    std::optional<platform::Position> outer_position() const override;
    platform::Size inner_size() const override;
    platform::Size outer_size() const override;
    double scale_factor() const override;
    std::optional<platform::Monitor> current_monitor() const override;
    std::optional<platform::Monitor> primary_monitor() const override;
    std::vector<platform::Monitor> available_monitors() const override;
    std::optional<platform::Monitor> monitor_from_point(platform::Position) const override;
    std::optional<platform::Position> cursor_position() const override;
    bool is_focused() const override;
    bool is_maximized() const override;
    bool is_minimized() const override;
    bool is_fullscreen() const override { return false; }
    bool is_visible() const override;
    bool is_decorated() const override { return true; }
    bool is_enabled() const override;
    bool is_resizable() const override { return settings_.resizable; }
    bool is_maximizable() const override { return true; }
    bool is_minimizable() const override { return true; }
    bool is_closable() const override { return true; }
    bool is_always_on_top() const override;
    void toggle_maximize() override;
    Result<void> start_dragging() override;
    void close() override;

    LRESULT handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

private:
    DWORD style() const;
    void layout();

    WinBackend& backend_;
    WindowSettings settings_;
    HWND hwnd_ = nullptr;
    look::ColorScheme scheme_ = look::ColorScheme::Light;
    HBRUSH background_ = nullptr;
    HFONT font_ = nullptr;
    HWND notice_ = nullptr;
    HWND download_ = nullptr;
    std::function<void(const RECT&)> content_;
};

class WinWebView final : public platform::WebView {
public:
    WinWebView(WinBackend& backend, WinWindow& window) : backend_(backend), window_(window) {}
    const std::string& label() const override { return window_.label(); }
    platform::Window& window() override { return window_; }
    std::string url() const override { return url_; }
    Result<void> evaluate(std::string script) override;
    Result<void> evaluate_in_shell_world(std::string script) override;
    std::uint64_t document() const override { return document_; }

    void set_engine(std::shared_ptr<Engine> engine) { engine_ = std::move(engine); }
    Engine* engine() const { return engine_.get(); }
    // A new document was committed at `url`.
    void committed(std::string url, std::uint64_t document) {
        url_ = std::move(url);
        document_ = document;
    }

private:
    WinBackend& backend_;
    WinWindow& window_;
    std::shared_ptr<Engine> engine_;
    std::string url_;
    std::uint64_t document_ = 0;
};

class WinBackend final : public platform::Backend {
public:
    explicit WinBackend(const Settings& settings);
    ~WinBackend() override;

    std::string local_origin() const override;
    void set_local_handler(platform::LocalHandler handler) override { local_handler_ = std::move(handler); }
    void add_document_start_script(std::string script) override { page_scripts_.push_back(std::move(script)); }
    void add_shell_world_script(std::string script) override { shell_scripts_.push_back(std::move(script)); }
    void set_hooks(platform::Hooks hooks) override { hooks_ = std::move(hooks); }
    int run(std::function<Result<void>()> on_ready) override;
    bool post(std::function<void()> work) override;
    void quit() override;
    Result<platform::WebView*> create_window(const WindowSettings& window) override;
    platform::WebView* webview(const std::string& window_label) override;
    std::vector<platform::Window*> windows() override;
    Result<void> set_application_menu(const menu::MenuBar& bar) override;
    Result<void> open_with_system(const std::string& url) override;
    std::optional<platform::SystemFolders> system_folders() const override;

    void set_page_needs(platform::PageNeedsHooks needs) override { page_needs_ = std::move(needs); }
    // Gives up the single-instance lock, so that a restart's new instance
    // starts as the first one.
    void shutdown() override;
    void hold_single_instance_lock(HANDLE lock) { instance_lock_ = lock; }

    const Settings& settings() const { return settings_; }
    const platform::Hooks& hooks() const { return hooks_; }
    const platform::PageNeedsHooks& page_needs() const { return page_needs_; }
    const platform::LocalHandler& local_handler() const { return local_handler_; }
    const std::vector<std::string>& page_scripts() const { return page_scripts_; }
    const std::vector<std::string>& shell_scripts() const { return shell_scripts_; }
    // Called by a window once it is gone: the main window's end ends the loop.
    void window_destroyed(WinWindow& window);
    void menu_command(WORD id, WinWindow& window);
    // A key the page area reported before the page saw it: true when it is
    // one of the menu's accelerators, which then acts (and only it).
    bool accelerator_key(UINT virtual_key, WinWindow& window);

private:
    void drain();
    static LRESULT CALLBACK message_proc(HWND, UINT, WPARAM, LPARAM);

    const Settings& settings_;
    platform::LocalHandler local_handler_;
    std::vector<std::string> page_scripts_;
    std::vector<std::string> shell_scripts_;
    platform::Hooks hooks_;
    platform::PageNeedsHooks page_needs_;

    HWND messages_ = nullptr;  // a message-only window that receives posted work
    std::mutex queue_mutex_;
    std::deque<std::function<void()>> queue_;
    bool loop_gone_ = false;

    struct Entry {
        std::unique_ptr<WinWindow> window;
        std::unique_ptr<WinWebView> view;
    };
    std::map<std::string, Entry> windows_;

    HMENU menu_ = nullptr;
    HACCEL accelerators_ = nullptr;
    std::vector<ACCEL> accelerator_list_;
    std::vector<menu::Item> menu_items_;  // by command id - kFirstMenuId
    int exit_code_ = 0;
    std::mutex lock_mutex_;
    HANDLE instance_lock_ = nullptr;
};

}  // namespace brivane::win
