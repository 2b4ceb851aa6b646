// A test double of the platform interface: records what the core asks of the
// backend and the process, and turns Process::exit into an exception so a
// test can observe the exit code.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace brivane::testing {

// Not derived from std::exception, so a handler for std::exception lets it pass, and a test has to
// catch this type itself to read the code.
struct ExitCalled {
    int code;
};

// A window whose answers are fixed apart from its label. It offers no position and no monitor, so
// code that asks for one takes its path for an absent value.
class FakeWindow final : public platform::Window {
public:
    explicit FakeWindow(std::string label) : label_(std::move(label)) {}
    const std::string& label() const override { return label_; }
    std::string title() const override { return {}; }
    std::string theme() const override { return "light"; }
    std::optional<platform::Position> inner_position() const override { return std::nullopt; }
    std::optional<platform::Position> outer_position() const override { return std::nullopt; }
    platform::Size inner_size() const override { return {}; }
    platform::Size outer_size() const override { return {}; }
    double scale_factor() const override { return 1.0; }
    std::optional<platform::Monitor> current_monitor() const override { return std::nullopt; }
    std::optional<platform::Monitor> primary_monitor() const override { return std::nullopt; }
    std::vector<platform::Monitor> available_monitors() const override { return {}; }
    std::optional<platform::Monitor> monitor_from_point(platform::Position) const override {
        return std::nullopt;
    }
    std::optional<platform::Position> cursor_position() const override { return std::nullopt; }
    bool is_focused() const override { return true; }
    bool is_maximized() const override { return false; }
    bool is_minimized() const override { return false; }
    bool is_fullscreen() const override { return false; }
    bool is_visible() const override { return true; }
    bool is_decorated() const override { return true; }
    bool is_enabled() const override { return true; }
    bool is_resizable() const override { return true; }
    bool is_maximizable() const override { return true; }
    bool is_minimizable() const override { return true; }
    bool is_closable() const override { return true; }
    bool is_always_on_top() const override { return false; }
    void toggle_maximize() override {}
    Result<void> start_dragging() override { return {}; }
    void close() override {}

private:
    std::string label_;
};

class FakeWebView final : public platform::WebView {
public:
    // The label is copied into label_ and only then moved into window_. Members are initialised in
    // the order of their declaration, so label_ has to stay above window_; otherwise it would copy
    // a string already moved from.
    explicit FakeWebView(std::string label) : label_(label), window_(std::move(label)) {}
    const std::string& label() const override { return label_; }
    platform::Window& window() override { return window_; }
    std::string url() const override { return url_; }
    // The script is stored, not run. A failing call leaves evaluated untouched, so that list holds
    // accepted scripts only.
    Result<void> evaluate(std::string script) override {
        std::lock_guard lock(mutex_);
        if (!evaluate_error.empty()) return fail(evaluate_error);
        evaluated.push_back(std::move(script));
        return {};
    }

    std::string url_;
    std::string evaluate_error;  // non-empty: evaluate fails with this text
    std::vector<std::string> evaluated;

private:
    std::mutex mutex_;
    std::string label_;
    FakeWindow window_;
};

// Requests whose order matters share one log, so a test can check, for example, that a script was
// added before "run". Posted work and opened addresses go to their own lists only.
class FakeBackend final : public platform::Backend {
public:
    std::string local_origin() const override { return origin; }
    void set_local_handler(platform::LocalHandler handler) override {
        log.push_back("local-handler");
        local_handler = std::move(handler);
    }
    void add_document_start_script(std::string script) override {
        log.push_back("document-start");
        document_start.push_back(std::move(script));
    }
    void set_hooks(platform::Hooks h) override {
        // Has to come before the move, which may leave the callback empty. Hooks without
        // on_page_load are logged as cleared, whatever else they hold.
        log.push_back(h.on_page_load ? "hooks" : "hooks-cleared");
        hooks = std::move(h);
    }
    // Stands in for the event loop: on_ready, then while_running, then the return. A failing
    // on_ready gives 101 and skips while_running. exit_code is read last, so a while_running that
    // sets it to 3 makes run return 3. A call to quit is only logged and does not end anything
    // here.
    int run(std::function<Result<void>()> on_ready) override {
        log.push_back("run");
        auto ready = on_ready();
        if (!ready) return 101;
        if (while_running) while_running(*this);
        return exit_code;
    }
    // Accepted work waits in posted until the test calls it. With accept_posts false the work is
    // dropped and leaves no record.
    bool post(std::function<void()> work) override {
        if (!accept_posts) return false;
        posted.push_back(std::move(work));
        return true;
    }
    void quit() override { log.push_back("quit"); }
    Result<platform::WebView*> create_window(const WindowSettings& window) override {
        log.push_back("create-window " + window.label);
        // A failed attempt is in the log but not in created or views.
        if (!create_error.empty()) return fail(create_error);
        created.push_back(window);
        // A label used a second time replaces the earlier view and destroys it, so pointers to
        // that view and its window become invalid, while created lists both requests.
        auto& view = views[window.label];
        view = std::make_unique<FakeWebView>(window.label);
        return static_cast<platform::WebView*>(view.get());
    }
    platform::WebView* webview(const std::string& label) override {
        auto it = views.find(label);
        return it == views.end() ? nullptr : it->second.get();
    }
    // The map is sorted, so the windows come in the order of their labels, not of their creation.
    std::vector<platform::Window*> windows() override {
        std::vector<platform::Window*> out;
        for (auto& [label, view] : views) out.push_back(&view->window());
        return out;
    }
    Result<void> set_application_menu(const menu::MenuBar& bar) override {
        log.push_back("application-menu");
        if (!menu_error.empty()) return fail(menu_error);
        menu = bar;
        return {};
    }
    Result<void> open_with_system(const std::string& url) override {
        opened.push_back(url);
        return {};
    }

    // Throws std::out_of_range for an unknown label, where webview returns null.
    FakeWebView& view(const std::string& label) { return *views.at(label); }

    // Set up by the test.
    std::string origin = "brivane-test://pages";
    std::string create_error, menu_error;
    bool accept_posts = true;
    int exit_code = 0;
    std::function<void(FakeBackend&)> while_running;  // what happens while the loop runs

    // Recorded.
    std::vector<std::string> log;
    std::vector<std::string> document_start;
    platform::Hooks hooks;
    platform::LocalHandler local_handler;
    std::vector<std::function<void()>> posted;
    std::vector<WindowSettings> created;
    std::map<std::string, std::unique_ptr<FakeWebView>> views;
    menu::MenuBar menu;
    std::vector<std::string> opened;
};

class FakeProcess final : public platform::Process {
public:
    Result<std::string> current_executable() const override { return executable; }
    std::vector<std::string> arguments() const override { return args; }
    Result<void> spawn_detached(const std::string& program,
                                const std::vector<std::string>& program_args) override {
        std::lock_guard lock(mutex_);
        log.push_back("spawn");
        // Stored before the error check, so a failed attempt is listed too, unlike in
        // FakeBackend::created.
        spawned.push_back({program, program_args});
        if (!spawn_error.empty()) return fail(spawn_error);
        return {};
    }
    [[noreturn]] void exit(int code) override {
        {
            std::lock_guard lock(mutex_);
            // Logged before the throw, so the entry remains even if a catch-all handler swallows
            // the exception on its way to the test.
            log.push_back("exit " + std::to_string(code));
        }
        throw ExitCalled{code};
    }

    std::string executable = "/opt/brivane/brivane-desktop";
    // The space and the empty string show whether arguments stay separate: joining them and
    // splitting at spaces would give three words and lose the empty one.
    std::vector<std::string> args = {"--flag", "two words", ""};
    std::string spawn_error;

    struct Spawn {
        std::string program;
        std::vector<std::string> args;
    };
    std::vector<Spawn> spawned;
    std::vector<std::string> log;

private:
    std::mutex mutex_;
};

}  // namespace brivane::testing
