// The application handle: what start-up hands to its hooks and to the
// channel's commands. It gives access to the backend, the process, the
// settings and the window `main`, evaluates scripts in pages, posts work to
// the event loop, and ends or restarts the program.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.hpp"
#include "settings/settings.hpp"
#include "util/result.hpp"

namespace brivane {

struct Context;
struct StartupOptions;

class App {
public:
    App(platform::Backend& backend, platform::Process& process);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    platform::Backend& backend() { return backend_; }
    platform::Process& process() { return process_; }

    // The settings record. Available from construction on (the same record
    // that the generated context carries), read-only, never changes.
    const Settings& settings() const;

    // The generated context once start-up has built it; nullptr before.
    const Context* context() const { return context_.get(); }

    // The local application origin, scheme and host without a trailing
    // solidus, as the backend names it.
    const std::string& local_origin() const { return local_origin_; }

    // The webview of the window with this label, or nullptr when there is
    // none (not yet created, or closed). Main thread only.
    platform::WebView* webview(const std::string& window_label);

    // Queues `script` for the current page of the window's webview and returns
    // at once. Fails when there is no such window or the request cannot be
    // queued. Callable from any thread.
    Result<void> evaluate(const std::string& window_label, std::string script);

    // Runs `work` on the event-loop thread. Callable from any thread; false
    // when the loop is gone.
    bool post(std::function<void()> work);

    // True on the thread that created the App (the event-loop thread).
    bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

    // Registers a step of the exit clean-up (releasing what windows and
    // services hold). Steps run once, newest first.
    void add_exit_cleanup(std::function<void()> step);
    // Runs the exit clean-up; later calls do nothing.
    void run_exit_cleanup();

    // Restarts the program: exit clean-up, start the own executable again with
    // the same arguments (a failure to start it is ignored), end with code 0.
    // From another thread the restart is handed to the event loop and the
    // caller waits for the process to end; should the hand-over fail, the
    // caller performs the steps itself.
    [[noreturn]] void restart();

private:
    friend int run_application(platform::Backend&, platform::Process&, StartupOptions);

    [[noreturn]] void restart_here();

    platform::Backend& backend_;
    platform::Process& process_;
    std::string local_origin_;
    std::thread::id main_thread_;
    std::unique_ptr<Context> context_;

    std::mutex cleanup_mutex_;
    std::vector<std::function<void()>> cleanup_;
    std::atomic<bool> cleaned_up_{false};
};

// Start-up and the life of the process: builds the injection script,
// registers the channel with its command table, the document-start scripts,
// the backend's hooks (page loads, page recovery, menu events, links), builds
// the generated context on a thread with an 8 MiB stack, installs the page
// needs and the local page service, runs the event loop and, once it is
// ready, creates the windows of the settings and the application menu.
// Returns the exit code once the loop has ended (0 when the window is
// closed); fatal start-up failures write one line to standard error and end
// the process with kFatalExitCode (util/diagnostics.hpp) through
// Process::exit.
int run_application(platform::Backend& backend, platform::Process& process);

}  // namespace brivane
