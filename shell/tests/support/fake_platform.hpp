// The test double of the platform interface shared by the area tests: a
// backend, windows and webviews that answer from fields a test sets and record
// what the core asks of them, a process whose exit becomes an exception, and a
// reply that records the answers a call gets.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace brivane::test {

// Thrown by FakeProcess::exit so a test can observe the exit code.
struct ExitCalled {
    // The value handed to exit, unchanged. The type derives from nothing, so a handler for
    // std::exception lets it pass and a test has to catch it by this name.
    int code;
};

// The getters read public fields or give fixed answers, and no field follows from another:
// toggling maximize, for instance, leaves both sizes as the test set them.
class FakeWindow final : public platform::Window {
public:
    explicit FakeWindow(std::string label) : label_(std::move(label)) {}
    const std::string& label() const override { return label_; }
    std::string title() const override { return title_text; }
    std::string theme() const override { return "light"; }
    std::optional<platform::Position> inner_position() const override { return inner_at; }
    std::optional<platform::Position> outer_position() const override { return std::nullopt; }
    platform::Size inner_size() const override { return inner; }
    platform::Size outer_size() const override { return outer; }
    double scale_factor() const override { return scale; }
    // Current and primary monitor are the same one, so a test cannot tell from the answer which of
    // the two was asked for. With `screen` unset both are empty, and the list below is empty as
    // well.
    std::optional<platform::Monitor> current_monitor() const override { return screen; }
    std::optional<platform::Monitor> primary_monitor() const override { return screen; }
    std::vector<platform::Monitor> available_monitors() const override {
        if (!screen) return {};
        return {*screen};
    }
    std::optional<platform::Monitor> monitor_from_point(platform::Position p) const override {
        // Just negative coordinates miss; the bounds of the screen are not looked at. A point (-1,
        // 10) finds no monitor, while (9000, 10) gives `screen` whatever its size.
        if (p.x < 0 || p.y < 0) return std::nullopt;
        return screen;
    }
    std::optional<platform::Position> cursor_position() const override { return std::nullopt; }
    bool is_focused() const override { return true; }
    bool is_maximized() const override { return maximized; }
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
    void toggle_maximize() override { maximized = !maximized; }
    // Succeeds without moving anything; the count tells a test how often a drag was asked for.
    Result<void> start_dragging() override {
        ++drags;
        return {};
    }
    // Leaves the window as it is: it stays in the maps of the backend and goes on answering.
    void close() override {}

    // Set up by the test.
    std::string title_text = "Brivane";
    std::optional<platform::Position> inner_at;
    platform::Size inner{1220, 820};
    // Equal in width and 40 higher than the inner size (860 against 820), so code that mixes up
    // the two sizes gives a visibly different height.
    platform::Size outer{1220, 860};
    double scale = 1;
    std::optional<platform::Monitor> screen;  // the one monitor, if any

    // Recorded.
    bool maximized = false;
    int drags = 0;

private:
    std::string label_;
};

// A webview in a window of its own with the same label.
class FakeWebView final : public platform::WebView {
public:
    // The label is copied first and moved second. That relies on `label_` being declared before
    // `window_`, since members are initialized in declaration order; swapped, `label_` would copy
    // a string already moved from.
    explicit FakeWebView(std::string label) : label_(label), window_(std::move(label)) {}
    const std::string& label() const override { return label_; }
    platform::Window& window() override { return window_; }
    std::string url() const override { return url_; }
    Result<void> evaluate(std::string script) override {
        std::lock_guard lock(mutex_);
        // A failing call is not recorded, so `evaluated` holds just the scripts that were
        // accepted.
        if (!evaluate_error.empty()) return fail(evaluate_error);
        evaluated.push_back(std::move(script));
        return {};
    }
    // Has no failure of its own: `evaluate_error` does not reach it, so a test can break the one
    // way of running scripts and still watch the other.
    Result<void> evaluate_in_shell_world(std::string script) override {
        std::lock_guard lock(mutex_);
        shell_world_evaluated.push_back(std::move(script));
        return {};
    }
    std::uint64_t document() const override { return document_id; }
    Result<void> toggle_devtools() override {
        devtools_open = !devtools_open;
        return {};
    }

    // The same object as window(), but with its concrete type, so a test can set and read the
    // fields the interface hides.
    FakeWindow& fake_window() { return window_; }

    // Set up by the test.
    std::string url_;
    std::string evaluate_error;  // non-empty: evaluate fails with this text
    std::uint64_t document_id = 1;  // a new value stands for a newly loaded document

    // Recorded.
    std::vector<std::string> evaluated;
    std::vector<std::string> shell_world_evaluated;
    bool devtools_open = false;

private:
    // Guards the two script lists while scripts are added, which may happen on several threads.
    // The lists are public and read without it, so a test should read them once the threads that
    // add to them are done.
    std::mutex mutex_;
    std::string label_;
    FakeWindow window_;
};

// Most calls put a word in the one `log`, so a test can check their order across different
// methods, such as scripts being added before "run". There is no lock here: calls from several
// threads must not overlap.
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
    void add_shell_world_script(std::string script) override {
        log.push_back("shell-world");
        shell_world.push_back(std::move(script));
    }
    void set_hooks(platform::Hooks h) override {
        // The page-load hook alone decides the word: hooks without it are logged as cleared even
        // if others are set. The test of `h` has to come before the move, which may leave it
        // empty.
        log.push_back(h.on_page_load ? "hooks" : "hooks-cleared");
        hooks = std::move(h);
    }
    // Plays the whole life of the loop in one call. A failed on_ready gives 101 and skips
    // while_running; otherwise while_running acts as the loop and the result is `exit_code`. Since
    // quit() only logs, it does not cut this short.
    int run(std::function<Result<void>()> on_ready) override {
        log.push_back("run");
        auto ready = on_ready();
        if (!ready) return 101;
        if (while_running) while_running(*this);
        return exit_code;
    }
    bool post(std::function<void()> work) override {
        // Refusal comes first: with `accept_posts` off the work is dropped, even when
        // `run_posts_now` is set. Otherwise the work runs before post returns, or waits in
        // `posted` until the test calls it.
        if (!accept_posts) return false;
        if (run_posts_now) {
            work();
            return true;
        }
        posted.push_back(std::move(work));
        return true;
    }
    void quit() override { log.push_back("quit"); }
    Result<platform::WebView*> create_window(const WindowSettings& window) override {
        // Logged before the error is looked at, so a failed attempt shows in `log` but adds
        // nothing to `created` or `views`.
        log.push_back("create-window " + window.label);
        if (!create_error.empty()) return fail(create_error);
        created.push_back(window);
        // The caller gets a plain pointer; `views` keeps the ownership.
        return static_cast<platform::WebView*>(&add_view(window.label));
    }
    platform::WebView* webview(const std::string& label) override {
        // Looks among the windows with a webview; the label of a bare window gives null, just as
        // an unknown one does.
        auto it = views.find(label);
        return it == views.end() ? nullptr : it->second.get();
    }
    // Windows with a webview come first, then the bare ones, each group sorted by label because
    // the maps are. The order says nothing about which was created first.
    std::vector<platform::Window*> windows() override {
        std::vector<platform::Window*> out;
        for (auto& [label, view] : views) out.push_back(&view->window());
        for (auto& [label, window] : bare_windows) out.push_back(window.get());
        return out;
    }
    Result<void> set_application_menu(const menu::MenuBar& bar) override {
        log.push_back("application-menu");
        // On failure the earlier `menu` and `menus` stay as they were, as if the old bar were
        // still installed.
        if (!menu_error.empty()) return fail(menu_error);
        menu = bar;
        menus.push_back(bar);
        return {};
    }
    Result<std::string> framework_version() const override {
        // With no version set, the answer is the one the interface itself gives to backends that
        // do not override this.
        if (!engine_version) return platform::Backend::framework_version();
        return *engine_version;
    }
    Result<void> open_with_system(const std::string& url) override {
        // Recorded before the error is returned, unlike evaluate in the webview: `opened` counts
        // failed attempts too.
        opened.push_back(url);
        if (!open_error.empty()) return fail(open_error);
        return {};
    }
    void shutdown() override { log.push_back("shutdown"); }

    // A window with a webview in it, as if the backend had created it.
    FakeWebView& add_view(const std::string& label) {
        // A label used twice replaces the earlier view and destroys it, so references and pointers
        // to the old one must not be used any more.
        auto& view = views[label];
        view = std::make_unique<FakeWebView>(label);
        return *view;
    }
    // A window the backend knows that holds no webview.
    FakeWindow& add_window(const std::string& label) {
        // Replaces and destroys an earlier bare window of the same label, as add_view does for its
        // own map.
        auto& window = bare_windows[label];
        window = std::make_unique<FakeWindow>(label);
        return *window;
    }
    // The label must exist: at() throws std::out_of_range for an unknown one, which ends the test
    // with an error instead of a null access.
    FakeWebView& view(const std::string& label) { return *views.at(label); }
    FakeWindow& window(const std::string& label) {
        // The window of a webview wins if a bare window has the same label. A label found in
        // neither map throws from at().
        auto it = views.find(label);
        if (it != views.end()) return it->second->fake_window();
        return *bare_windows.at(label);
    }

    // Set up by the test.
    std::string origin = "brivane-test://pages";
    std::string create_error, menu_error, open_error;
    bool accept_posts = true;
    bool run_posts_now = false;  // posted work runs inside post instead of waiting in `posted`
    std::optional<std::string> engine_version;  // unset: the engine does not report one
    int exit_code = 0;
    std::function<void(FakeBackend&)> while_running;  // what happens while the loop runs

    // Recorded.
    std::vector<std::string> log;
    std::vector<std::string> document_start;
    std::vector<std::string> shell_world;
    platform::Hooks hooks;
    platform::LocalHandler local_handler;
    std::vector<std::function<void()>> posted;
    std::vector<WindowSettings> created;
    std::map<std::string, std::unique_ptr<FakeWebView>> views;
    std::map<std::string, std::unique_ptr<FakeWindow>> bare_windows;
    menu::MenuBar menu;               // the last bar installed
    std::vector<menu::MenuBar> menus;  // every bar installed, in order
    std::vector<std::string> opened;   // every address that reached the system's handler
};

// The one `log` keeps starts and exits in order, so a test can tell that the new program was
// started before the old one ended.
class FakeProcess final : public platform::Process {
public:
    Result<std::string> current_executable() const override { return executable; }
    std::vector<std::string> arguments() const override { return args; }
    Result<void> spawn_detached(const std::string& program,
                                const std::vector<std::string>& program_args) override {
        std::lock_guard lock(mutex_);
        log.push_back("spawn");
        // Recorded before `spawn_error` is returned, so `spawned` lists attempts, including those
        // that failed.
        spawned.push_back({program, program_args});
        if (!spawn_error.empty()) return fail(spawn_error);
        return {};
    }
    [[noreturn]] void exit(int code) override {
        {
            std::lock_guard lock(mutex_);
            log.push_back("exit " + std::to_string(code));
        }
        // Throwing keeps the promise of [[noreturn]]: code after the call does not run. Unlike a
        // real exit it unwinds the stack, so destructors up to the catching test do run, and
        // passing through a noexcept function would terminate.
        throw ExitCalled{code};
    }

    std::string executable = "/opt/brivane/brivane-desktop";
    // A flag, a word with a space and an empty word: joining and splitting the arguments
    // carelessly would change their number.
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

// Keeps all answers it gets instead of refusing a second one, so count() can show that a call was
// answered exactly once.
class RecordingReply final : public platform::Reply {
public:
    void resolve(std::string json) override { answer("resolve:" + json); }
    void reject(std::string json) override { answer("reject:" + json); }

    // The first answer ("resolve:<json>" or "reject:<json>"), or "none".
    std::string result() {
        std::lock_guard lock(mutex_);
        return answers_.empty() ? "none" : answers_.front();
    }
    std::size_t count() {
        std::lock_guard lock(mutex_);
        return answers_.size();
    }
    // The first answer, waiting for one that comes from a worker thread.
    std::string wait() {
        std::unique_lock lock(mutex_);
        // The condition covers an answer that came before the wait began, which would otherwise be
        // missed, and wake-ups without cause. After ten seconds without an answer the wait gives
        // up and the result is "none" instead of a hanging test.
        answered_.wait_for(lock, std::chrono::seconds(10), [this] { return !answers_.empty(); });
        return answers_.empty() ? "none" : answers_.front();
    }

private:
    void answer(std::string text) {
        {
            std::lock_guard lock(mutex_);
            answers_.push_back(std::move(text));
        }
        // Notified after the lock is released, so a woken waiter can take the mutex at once.
        answered_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable answered_;
    std::vector<std::string> answers_;
};

}  // namespace brivane::test
