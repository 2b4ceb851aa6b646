// The page side of the page-to-shell channel: the document-start script that
// gives a top-level document `__SHELL_INTERNALS__.invoke(cmd, args, options)`.
#pragma once

#include <string>
#include <string_view>

namespace brivane::ipc {

// The backend's transport, as the IPC script finds it on the window: a
// function taking the call's JSON text and returning a promise that is
// fulfilled with the reply's JSON value or rejected with the rejection's
// JSON value. The backend's own document-start script defines it as a
// configurable property; the IPC script takes it and removes it from the
// page's reach. Until it is there the transport counts as not attached.
inline constexpr std::string_view kTransportGlobal = "__BRIVANE_IPC_POST__";

// The IPC script with this run's key written into its closure. Each call it
// posts is the JSON text of
//   {"key": text, "cmd": text, "args": object, "options": value|null,
//    "success": number, "failure": number}
// where success/failure are the ids of the call's one-shot callbacks.
std::string ipc_script(std::string_view key);

// Everything registered at document start ahead of the injection script: the
// IPC script first, then the URL opener's link-click interception and the
// window service's drag regions, which call through it.
std::string document_start_script(std::string_view key);

}  // namespace brivane::ipc
