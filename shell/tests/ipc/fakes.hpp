// Test doubles at the platform interface: a window with fixed answers, a
// backend that records what reaches the system's URL handler, and a reply
// that records the one answer a call gets.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace brivane::test {

// Answers with constants, except for maximized and drags: calls change these two, and tests read
// them directly.
class FakeWindow final : public platform::Window {
public:
    explicit FakeWindow(std::string label) : label_(std::move(label)) {}
    const std::string& label() const override { return label_; }
    std::string title() const override { return "Brivane"; }
    std::string theme() const override { return "light"; }
    std::optional<platform::Position> inner_position() const override { return platform::Position{10, 20}; }
    // Absent while the inner position is set, so callers meet both forms of the optional.
    std::optional<platform::Position> outer_position() const override { return std::nullopt; }
    platform::Size inner_size() const override { return {1220, 820}; }
    platform::Size outer_size() const override { return {1220, 860}; }
    double scale_factor() const override { return 2; }
    std::optional<platform::Monitor> current_monitor() const override { return monitor(); }
    std::optional<platform::Monitor> primary_monitor() const override { return monitor(); }
    std::vector<platform::Monitor> available_monitors() const override { return {monitor()}; }
    std::optional<platform::Monitor> monitor_from_point(platform::Position p) const override {
        // Only negative coordinates miss the monitor, its far edges are not looked at: (-5, 1)
        // gives nothing, (5000, 1) still gives the 3840 wide monitor.
        if (p.x < 0 || p.y < 0) return std::nullopt;
        return monitor();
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
    Result<void> start_dragging() override {
        ++drags;
        return {};
    }
    void close() override {}

    bool maximized = false;
    int drags = 0;

private:
    // The current, primary, listed and point queries share this one monitor, so they cannot
    // disagree; its scale of 2 matches scale_factor().
    static platform::Monitor monitor() { return {"HDMI-1", {0, 0}, {3840, 2160}, 2}; }
    std::string label_;
};

// A backend without an event loop: run() returns 0 without calling the function it is given, and
// the setters discard their arguments. Of the calls made on it, only open_with_system() leaves a
// record.
class FakeBackend final : public platform::Backend {
public:
    std::string local_origin() const override { return "brivane://localhost"; }
    void set_local_handler(platform::LocalHandler) override {}
    void add_document_start_script(std::string) override {}
    void set_hooks(platform::Hooks) override {}
    int run(std::function<Result<void>()>) override { return 0; }
    // Runs the work before returning, on the thread that posted it, so a test sees the effects at
    // once without turning a loop.
    bool post(std::function<void()> work) override {
        work();
        return true;
    }
    void quit() override {}
    Result<platform::WebView*> create_window(const WindowSettings&) override {
        return fail("no windows here");
    }
    platform::WebView* webview(const std::string&) override { return nullptr; }
    // Points at the member below, so the pointer is good only as long as this backend lives.
    std::vector<platform::Window*> windows() override { return {&main}; }
    Result<void> set_application_menu(const menu::MenuBar&) override { return {}; }
    Result<void> open_with_system(const std::string& url) override {
        // Recorded before the error check, so an address counts as having reached the system even
        // when opening is set to fail.
        opened.push_back(url);
        if (!open_error.empty()) return fail(open_error);
        return {};
    }

    FakeWindow main{"main"};
    std::vector<std::string> opened;  // every address that reached the system's handler
    // While empty, opening succeeds; any other text becomes the error that open_with_system()
    // returns.
    std::string open_error;
};

// Keeps every answer in a list instead of overwriting the last, so count() exposes a second answer
// while result() still gives the first. The mutex lets a worker thread answer while the test
// reads.
class RecordingReply final : public platform::Reply {
public:
    void resolve(std::string json) override { answer("resolve:" + json); }
    void reject(std::string json) override { answer("reject:" + json); }

    // The first answer ("resolve:<json>" or "reject:<json>"), or "none".
    std::string result() {
        // Does not wait: a call whose worker has not answered yet reads as "none".
        std::lock_guard lock(mutex_);
        return answers_.empty() ? "none" : answers_.front();
    }
    std::size_t count() {
        std::lock_guard lock(mutex_);
        return answers_.size();
    }
    // For answers that come from a worker thread.
    std::string wait() {
        std::unique_lock lock(mutex_);
        // The predicate covers an answer that came before the wait began, as well as spurious
        // wake-ups. After ten seconds without an answer the caller gets "none", so a lost reply
        // fails a test instead of hanging it.
        answered_.wait_for(lock, std::chrono::seconds(10), [this] { return !answers_.empty(); });
        return answers_.empty() ? "none" : answers_.front();
    }

private:
    void answer(std::string text) {
        {
            // The inner scope releases the mutex before the notify, so a woken waiter need not
            // block on it again.
            std::lock_guard lock(mutex_);
            answers_.push_back(std::move(text));
        }
        answered_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable answered_;
    std::vector<std::string> answers_;
};

}  // namespace brivane::test
