// The page-to-shell channel as the start-up code sees it: the notice of each
// committed document, and the entry point for every call a page makes. Its
// document-start scripts are ipc::channel_scripts().
#pragma once

#include <string>

#include "platform/platform.hpp"

namespace brivane::ipc {

class CommandSurface {
public:
    virtual ~CommandSurface() = default;
    // A new document was committed in `webview` at `url`: from now on only
    // its calls count for that webview, and they are judged by `url`. Main
    // thread, before anything else hears of the document.
    virtual void document_committed(platform::WebView& webview, const std::string& url) = 0;
    // One call from a page; main thread.
    virtual void handle(platform::IpcMessage message) = 0;
};

}  // namespace brivane::ipc
