// The page-to-shell channel as the start-up code sees it: the document-start
// scripts that give every page __SHELL_INTERNALS__ (and the services' own
// document scripts), the notice of each committed document, and the entry
// point for every call a page makes.
#pragma once

#include <memory>
#include <string>

#include "ipc/channel_scripts.hpp"
#include "platform/platform.hpp"

namespace brivane {
class App;
}

namespace brivane::ipc {

class CommandSurface {
public:
    virtual ~CommandSurface() = default;
    // Registered before the injection script, in every top-level document.
    virtual ChannelScripts document_start_scripts() const = 0;
    // A new document was committed in `webview` at `url`: from now on only
    // its calls count for that webview, and they are judged by `url`. Main
    // thread, before anything else hears of the document.
    virtual void document_committed(platform::WebView& webview, const std::string& url) = 0;
    // One call from a page; main thread.
    virtual void handle(platform::IpcMessage message) = 0;
};

std::unique_ptr<CommandSurface> make_command_surface(App& app);

}  // namespace brivane::ipc
