// What the core needs from an operating system and its webview. A backend
// (GTK 4 + WebKitGTK here, WebView2 on Windows) implements this and nothing in
// the core includes a toolkit header. Everything here is called on the main
// (event-loop) thread unless a comment says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "menu/menu_model.hpp"
#include "platform/page_needs.hpp"
#include "settings/settings.hpp"
#include "util/result.hpp"

namespace brivane::platform {

// Where the shell's script world finds the backend's transport of the
// channel: a function taking the call's text ("<key>\n<JSON>") and returning
// a promise that is fulfilled with the answer's text ("1<JSON>" for a result,
// "0<JSON>" for a rejection). The backend defines it in the shell's world,
// ahead of the channel's own script there (see Hooks::on_ipc_message).
inline constexpr std::string_view kTransportGlobal = "__BRIVANE_IPC_POST__";

// The two notifications of one top-level page load.
enum class LoadStage {
    Started,   // the page began loading its content (navigation committed)
    Finished,  // the navigation completed
};

// Why the engine process that showed a webview's page ended.
enum class ProcessEnd {
    Crashed,      // it crashed or was killed from outside
    MemoryLimit,  // the engine ended it for using too much memory
    Requested,    // the program asked the engine to end it
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // in order
    std::string body;
};

// Serves the local application origin. Called on a worker thread with the
// full request address.
using LocalHandler = std::function<Response(const std::string& url)>;

// One-shot reply to the document that made an IPC call. May be called from any
// thread. Once the calling document has been replaced (reload, navigation) the
// reply is dropped. Only the first of resolve/reject counts.
class Reply {
public:
    virtual ~Reply() = default;
    virtual void resolve(std::string json) = 0;
    virtual void reject(std::string json) = 0;
};

// One call as it arrived from the shell's own script world of a webview's
// top-level document. Who sent it is told by the key in the payload; the
// address the window shows or is going to says nothing about the sender.
struct IpcMessage {
    std::string payload;  // the text the shell's world posted: "<key>\n<JSON>"
    std::string window_label;
    std::string webview_label;
    std::shared_ptr<Reply> reply;
    // The sending document's identity within its webview: a new number for
    // each document the webview loads, so per-document state can be dropped.
    std::uint64_t document = 0;
};

// The folders a system names for the person's files and the programs' data,
// as it names them (absolute, in its own form, UTF-8); empty when it names
// none. Windows names them (Known Folders); elsewhere the core reads the XDG
// variables instead.
struct SystemFolders {
    std::string profile;        // the person's home folder
    std::string temp;
    std::string roaming_data;   // application data that follows the person
    std::string local_data;     // application data of this machine only
    std::string desktop, documents, downloads, pictures, music, videos;
};

struct Position { double x = 0, y = 0; };
struct Size { double width = 0, height = 0; };

struct Monitor {
    std::string name;
    Position position;  // physical pixels
    Size size;          // physical pixels
    double scale_factor = 1.0;
};

class Window {
public:
    virtual ~Window() = default;
    virtual const std::string& label() const = 0;

    // Read-only queries. Values the platform cannot know are nullopt.
    virtual std::string title() const = 0;
    virtual std::string theme() const = 0;  // "light" or "dark"
    virtual std::optional<Position> inner_position() const = 0;
    virtual std::optional<Position> outer_position() const = 0;
    virtual Size inner_size() const = 0;
    virtual Size outer_size() const = 0;
    virtual double scale_factor() const = 0;
    virtual std::optional<Monitor> current_monitor() const = 0;
    virtual std::optional<Monitor> primary_monitor() const = 0;
    virtual std::vector<Monitor> available_monitors() const = 0;
    virtual std::optional<Monitor> monitor_from_point(Position) const = 0;
    virtual std::optional<Position> cursor_position() const = 0;
    virtual bool is_focused() const = 0;
    virtual bool is_maximized() const = 0;
    virtual bool is_minimized() const = 0;
    virtual bool is_fullscreen() const = 0;
    virtual bool is_visible() const = 0;
    virtual bool is_decorated() const = 0;
    virtual bool is_enabled() const = 0;
    virtual bool is_resizable() const = 0;
    virtual bool is_maximizable() const = 0;
    virtual bool is_minimizable() const = 0;
    virtual bool is_closable() const = 0;
    virtual bool is_always_on_top() const = 0;

    // Actions.
    virtual void toggle_maximize() = 0;
    virtual Result<void> start_dragging() = 0;
    virtual void close() = 0;
};

class WebView {
public:
    virtual ~WebView() = default;
    virtual const std::string& label() const = 0;
    virtual Window& window() = 0;
    virtual std::string url() const = 0;
    // Queues `script` for the current page and returns at once; the result is
    // never reported. Callable from any thread. Fails only when the request
    // cannot be queued (the webview or the event loop is gone).
    virtual Result<void> evaluate(std::string script) = 0;
    // As evaluate, in the shell's own script world of the current document
    // (see Backend::add_shell_world_script). Main thread.
    virtual Result<void> evaluate_in_shell_world(std::string script) = 0;
    // The identity of the current document (as IpcMessage::document).
    virtual std::uint64_t document() const { return 0; }
    // Opens the developer tools, or closes them when open.
    virtual Result<void> toggle_devtools() { return fail("developer tools are not available"); }
};

struct Hooks {
    // Started comes when a new document is committed, with the address it
    // was committed at; nothing the old document sends after it counts.
    std::function<void(WebView&, const std::string& url, LoadStage)> on_page_load;
    // The transport of the channel lives in the shell's own script world
    // only, where no page script and no sub-frame can reach it: before any
    // script added with add_shell_world_script, every top-level document's
    // shell world gets a function window.<kTransportGlobal>(text). It sends
    // `text` as IpcMessage::payload and returns a promise fulfilled with the
    // answer's text: "1" + the JSON given to Reply::resolve, or "0" + the
    // JSON given to Reply::reject.
    std::function<void(IpcMessage)> on_ipc_message;
    std::function<void(const std::string& item_id)> on_menu_event;
    // The process showing the webview's page has ended and left the page
    // area empty. Returns the address the backend loads in its place at
    // once, or nothing to leave the webview as it is.
    std::function<std::optional<std::string>(WebView&, ProcessEnd)> on_web_process_ended;
    // The page's context menu on a link: whether "Open Link in Browser" is
    // offered for its address, and handing the address to the system.
    std::function<bool(const std::string& url)> link_opens_in_browser;
    std::function<void(const std::string& url)> open_link_in_browser;
};

class Backend {
public:
    virtual ~Backend() = default;

    // The local application origin, scheme and host without a trailing
    // solidus ("brivane://localhost" here).
    virtual std::string local_origin() const = 0;
    virtual void set_local_handler(LocalHandler handler) = 0;

    // Scripts run at document start in the main frame of every top-level
    // document of every webview created afterwards, in the order added.
    virtual void add_document_start_script(std::string script) = 0;
    // The same, in a script world of the shell's own: its globals are out of
    // the page's sight and reach, and only it can post on the channel.
    virtual void add_shell_world_script(std::string script) = 0;
    virtual void set_hooks(Hooks hooks) = 0;

    // Runs the event loop on the calling (main) thread; `on_ready` runs once
    // the loop is ready. An error from it ends the loop and start-up fails.
    // Returns the process exit code.
    virtual int run(std::function<Result<void>()> on_ready) = 0;
    // Posts work to the event loop. Callable from any thread.
    virtual bool post(std::function<void()> work) = 0;
    virtual void quit() = 0;

    virtual Result<WebView*> create_window(const WindowSettings& window) = 0;
    virtual WebView* webview(const std::string& window_label) = 0;
    virtual std::vector<Window*> windows() = 0;
    virtual Result<void> set_application_menu(const menu::MenuBar& bar) = 0;
    // The version of the browser engine ("2.42.10").
    virtual Result<std::string> framework_version() const {
        return fail("the browser engine does not report its version");
    }

    // The system's own folders, where it names them (see SystemFolders).
    virtual std::optional<SystemFolders> system_folders() const { return std::nullopt; }

    // Hands an address to the system's default handler for its scheme.
    virtual Result<void> open_with_system(const std::string& url) = 0;

    // The engine's part of the exit clean-up, once, right before the process
    // ends: closes the windows, lets the webview's processes write what they
    // hold (cookies, storage) and end, and gives up whatever keeps a new
    // instance from starting. Callable from any thread (it then waits,
    // boundedly, for the event loop to carry it out).
    virtual void shutdown() {}
    // Who answers the pages' permission requests, downloads and pop-ups (see
    // page_needs.hpp). A backend without it leaves the engine's defaults.
    virtual void set_page_needs(PageNeedsHooks) {}
};

// The process around the program: its own executable and arguments, starting
// other programs, and ending. Kept apart from Backend so the updater can use
// it from worker threads.
class Process {
public:
    virtual ~Process() = default;
    virtual Result<std::string> current_executable() const = 0;
    virtual std::vector<std::string> arguments() const = 0;  // all but the program name
    // Starts `program` with `args` without waiting for it. Thread-safe.
    virtual Result<void> spawn_detached(const std::string& program,
                                        const std::vector<std::string>& args) = 0;
    [[noreturn]] virtual void exit(int code) = 0;
    // Hands a file to the system's default handler for its type (a Debian
    // package to the desktop's software installer) without waiting for it.
    // Thread-safe.
    virtual Result<void> open_file_with_system(const std::string& path) {
        return fail("cannot open " + path + ": this system has no default handler for files");
    }
    // Starts an installer as the system starts a program a person opens (on
    // Windows ShellExecuteW "open", which also asks for the rights an
    // installer declares it needs), with `parameters` as its whole
    // command-line text, already written for that installer; does not wait.
    // Thread-safe.
    virtual Result<void> start_installer(const std::string& program, const std::string& parameters) {
        (void)parameters;
        return fail("cannot start " + program + ": this system starts no installer");
    }
};

}  // namespace brivane::platform
