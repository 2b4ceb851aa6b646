// The shell side of one page call, on the event-loop thread: the sending
// document's key, bounded input, local/remote classification by the address
// that document was committed at, permission check, one look-up in the
// command table, and the JSON reply to the calling document. Built from plain
// parts so it can run without a window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "acl/permissions.hpp"
#include "ipc/command_table.hpp"
#include "platform/platform.hpp"
#include "util/result.hpp"

namespace brivane::ipc {

// The channel as the start-up code sees it: the notice of each committed
// document, and the entry point for every call a page makes. Its
// document-start scripts are ipc::channel_scripts().
class Channel {
public:
    virtual ~Channel() = default;
    // A new document was committed in `webview` at `url`: from now on only
    // its calls count for that webview, and they are judged by `url`. Main
    // thread, before anything else hears of the document.
    virtual void document_committed(platform::WebView& webview, const std::string& url) = 0;
    // One call from a page; main thread.
    virtual void handle(platform::IpcMessage message) = 0;
};

struct ChannelParts {
    platform::Backend& backend;  // the local origin
    acl::Tables tables;
    CommandTable commands;                           // every command, by name
    std::function<void(std::string_view)> log_line;  // one line on standard error
    // Makes each committed document's key; the system's random source unless set.
    std::function<Result<std::string>()> make_key{};
};

std::unique_ptr<Channel> make_channel(ChannelParts parts);

}  // namespace brivane::ipc
