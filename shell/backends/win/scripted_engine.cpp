// The page area of brivane-desktop-scripted, a variant of the Windows
// program built for the whole-program tests only and never shipped: where
// WebView2 cannot run (Wine has no runtime for it), this stands in for the
// engine and nothing else. It is linked in place of win_webview2.cpp; main(),
// the backend, the core and the process are the program's own.
//
// What it does is what the engine and a service page do on the update road:
// the launcher document is committed at the window's start address, then the
// service's chat page; the shell hands that document its key through the key
// delivery it evaluates in the document's shell world, and the page sends
// brivane_check_update and, once that is answered, brivane_install_update
// (whatever the check said: the install command checks for itself) through
// the backend's page-to-shell hook with that key, as the page's transport
// posts them. The channel judges every call as it judges a real
// page's: by the key and by the address the document was committed at.
// What the program answers is written to standard error, one line each:
//   scripted engine: <command> answered <JSON>
//   scripted engine: <command> rejected <JSON>
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

#include "ipc/channel_scripts.hpp"
#include "util/json_text.hpp"
#include "win_backend.hpp"
#include "win_webview2.hpp"

namespace brivane::win {

struct Engine {
    WinBackend& backend;
    WinWindow& window;
    WinWebView& view;
    std::string service_page;
    std::uint64_t document = 0;
    std::string key;  // the current document's, once the shell delivered it
};

namespace {

void say(const std::string& line) {
    std::fprintf(stderr, "scripted engine: %s\n", line.c_str());
    std::fflush(stderr);
}

void send(const std::shared_ptr<Engine>& engine, const std::string& command);

// An answer goes back to the document that asked, on the event loop; one
// for a document that has since been replaced is dropped.
class ScriptedReply final : public platform::Reply {
public:
    ScriptedReply(std::weak_ptr<Engine> engine, std::uint64_t document, std::string command)
        : engine_(std::move(engine)), document_(document), command_(std::move(command)) {}
    void resolve(std::string json) override { answer(true, std::move(json)); }
    void reject(std::string json) override { answer(false, std::move(json)); }

private:
    void answer(bool resolved, std::string json) {
        auto live = engine_.lock();
        if (!live) return;
        live->backend.post([weak = engine_, document = document_, command = command_, resolved,
                            json = std::move(json)] {
            auto engine = weak.lock();
            if (!engine || engine->document != document) return;
            say(command + (resolved ? " answered " : " rejected ") + json);
            // The install follows whatever the check answered: it runs a
            // check of its own, which is what a test of it wants to see.
            if (command == "brivane_check_update") send(engine, "brivane_install_update");
        });
    }

    std::weak_ptr<Engine> engine_;
    std::uint64_t document_;
    std::string command_;
};

void send(const std::shared_ptr<Engine>& engine, const std::string& command) {
    const auto& hooks = engine->backend.hooks();
    if (!hooks.on_ipc_message || engine->key.empty()) {
        say(command + " not sent: the document has no key");
        return;
    }
    platform::IpcMessage message;
    // As the shell world's transport posts it: "<key>\n<call as JSON>".
    message.payload = engine->key + "\n{\"cmd\":" + json_text_string(command) + ",\"args\":{},\"options\":null}";
    message.window_label = engine->window.label();
    message.webview_label = engine->window.label();
    message.document = engine->document;
    message.reply = std::make_shared<ScriptedReply>(engine, engine->document, command);
    hooks.on_ipc_message(std::move(message));
}

// A new document at `url`: committed, then its navigation completed.
void load(const std::shared_ptr<Engine>& engine, const std::string& url) {
    ++engine->document;
    engine->key.clear();
    engine->view.committed(url, engine->document);
    const auto& hooks = engine->backend.hooks();
    if (hooks.on_page_load) hooks.on_page_load(engine->view, url, platform::LoadStage::Started);
    if (hooks.on_page_load) hooks.on_page_load(engine->view, url, platform::LoadStage::Finished);
    say("loaded " + url);
}

// The key the shell's key delivery hands a document: a run of lower-case
// hexadecimal digits in quotes, taken only when the whole script is exactly
// the delivery of that key.
std::string delivered_key(const std::string& script) {
    for (std::size_t open = script.find('"'); open != std::string::npos; open = script.find('"', open + 1)) {
        std::size_t end = open + 1;
        while (end < script.size() && std::isxdigit(static_cast<unsigned char>(script[end]))) ++end;
        if (end == open + 1 || end >= script.size() || script[end] != '"') continue;
        const std::string candidate = script.substr(open + 1, end - open - 1);
        if (ipc::key_delivery_script(candidate) == script) return candidate;
    }
    return {};
}

}  // namespace

bool webview2_runtime_available() { return true; }

bool start_webview2(WinBackend& backend, WinWindow& window, WinWebView& view, const std::string& url) {
    auto engine = std::make_shared<Engine>(
        Engine{backend, window, view, backend.settings().service_origin + "/chat?app=desktop", 0, {}});
    view.set_engine(engine);
    std::weak_ptr<Engine> weak = engine;
    // Once the loop runs: the launcher, which goes on to the service's page.
    return backend.post([weak, url] {
        auto live = weak.lock();
        if (!live) return;
        load(live, url);
        load(live, live->service_page);
        send(live, "brivane_check_update");
    });
}

void webview2_find(WinBackend&, WinWindow&) {}
void webview2_print(WinBackend&, WinWindow&) {}

Result<void> WinWebView::evaluate(std::string) {
    // The injection script and menu dispatches: no page runs them here.
    if (!backend_.post([] {})) return fail("the event loop is gone");
    return {};
}

Result<void> WinWebView::evaluate_in_shell_world(std::string script) {
    if (!engine_) return fail("no page");
    if (std::string key = delivered_key(script); !key.empty()) engine_->key = std::move(key);
    return {};
}

}  // namespace brivane::win
