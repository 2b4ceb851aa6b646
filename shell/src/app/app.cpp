#include "app/app.hpp"

#include <chrono>
#include <cstdlib>
#include <utility>

#include "app/context.hpp"

namespace brivane {

App::App(platform::Backend& backend, platform::Process& process)
    : backend_(backend),
      process_(process),
      local_origin_(backend.local_origin()),
      main_thread_(std::this_thread::get_id()) {}

App::~App() = default;

const Settings& App::settings() const {
    return context_ ? *context_->settings : brivane::settings();
}

platform::WebView* App::webview(const std::string& window_label) {
    return backend_.webview(window_label);
}

Result<void> App::evaluate(const std::string& window_label, std::string script) {
    if (on_main_thread()) {
        platform::WebView* view = backend_.webview(window_label);
        if (!view) return fail("no window labelled " + window_label);
        return view->evaluate(std::move(script));
    }
    // Webviews are looked up on the event-loop thread only.
    const bool posted = backend_.post([this, window_label, script = std::move(script)]() mutable {
        if (platform::WebView* view = backend_.webview(window_label)) {
            (void)view->evaluate(std::move(script));
        }
    });
    if (!posted) return fail("the event loop is gone");
    return {};
}

bool App::post(std::function<void()> work) { return backend_.post(std::move(work)); }

void App::add_exit_cleanup(std::function<void()> step) {
    std::lock_guard lock(cleanup_mutex_);
    cleanup_.push_back(std::move(step));
}

void App::run_exit_cleanup() {
    if (cleaned_up_.exchange(true)) return;
    std::vector<std::function<void()>> steps;
    {
        std::lock_guard lock(cleanup_mutex_);
        steps.swap(cleanup_);
    }
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) (*it)();
}

void App::restart_here() {
    run_exit_cleanup();
    // The new instance starts before this one ends; if it cannot be started
    // there is no one to tell, and the program still ends as asked.
    if (auto exe = process_.current_executable()) {
        (void)process_.spawn_detached(*exe, process_.arguments());
    }
    process_.exit(0);
    std::abort();  // Process::exit does not come back
}

void App::restart() {
    if (on_main_thread()) restart_here();
    if (backend_.post([this] { restart_here(); })) {
        // The event loop ends the process; this thread only waits for that.
        while (true) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    restart_here();
}

}  // namespace brivane
