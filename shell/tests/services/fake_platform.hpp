// Test doubles at the platform interface for the built-in services: a backend
// with one window "main" whose webview records what is evaluated in it and
// can load a new document, and a reply that records its one answer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace brivane::test {

class StubWindow final : public platform::Window {
public:
    const std::string& label() const override { return label_; }
    std::string title() const override { return "Brivane"; }
    std::string theme() const override { return "light"; }
    std::optional<platform::Position> inner_position() const override { return std::nullopt; }
    std::optional<platform::Position> outer_position() const override { return std::nullopt; }
    platform::Size inner_size() const override { return {1220, 820}; }
    platform::Size outer_size() const override { return {1220, 860}; }
    double scale_factor() const override { return 1; }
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
    std::string label_ = "main";
};

class StubWebView final : public platform::WebView {
public:
    explicit StubWebView(platform::Window& w) : window_(w) {}
    const std::string& label() const override { return label_; }
    platform::Window& window() override { return window_; }
    std::string url() const override { return "brivane://localhost/index.html"; }
    Result<void> evaluate(std::string script) override {
        evaluated.push_back(std::move(script));
        return {};
    }
    std::uint64_t document() const override { return document_id; }
    Result<void> toggle_devtools() override {
        devtools_open = !devtools_open;
        return {};
    }

    std::uint64_t document_id = 1;
    bool devtools_open = false;
    std::vector<std::string> evaluated;

private:
    std::string label_ = "main";
    platform::Window& window_;
};

class StubBackend final : public platform::Backend {
public:
    std::string local_origin() const override { return "brivane://localhost"; }
    void set_local_handler(platform::LocalHandler) override {}
    void add_document_start_script(std::string) override {}
    void set_hooks(platform::Hooks) override {}
    int run(std::function<Result<void>()>) override { return 0; }
    bool post(std::function<void()> work) override {
        work();
        return true;
    }
    void quit() override {}
    Result<platform::WebView*> create_window(const WindowSettings&) override {
        return fail("no windows here");
    }
    platform::WebView* webview(const std::string& label) override {
        return label == "main" ? &view : nullptr;
    }
    std::vector<platform::Window*> windows() override { return {&window}; }
    Result<void> set_application_menu(const menu::MenuBar& bar) override {
        menus.push_back(bar);
        return {};
    }
    Result<void> open_with_system(const std::string&) override { return {}; }
    Result<std::string> framework_version() const override { return std::string("2.42.10"); }

    StubWindow window;
    StubWebView view{window};
    std::vector<menu::MenuBar> menus;  // every bar installed, in order
};

class Answer final : public platform::Reply {
public:
    void resolve(std::string json) override { set("resolve:" + json); }
    void reject(std::string json) override { set("reject:" + json); }
    // The first answer ("resolve:<json>" / "reject:<json>"); waits for one
    // that comes from a worker.
    std::string get() {
        std::unique_lock lock(mutex_);
        done_.wait_for(lock, std::chrono::seconds(10), [this] { return !answer_.empty(); });
        return answer_.empty() ? "none" : answer_;
    }

private:
    void set(std::string text) {
        std::lock_guard lock(mutex_);
        if (answer_.empty()) answer_ = std::move(text);
        done_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable done_;
    std::string answer_;
};

}  // namespace brivane::test
