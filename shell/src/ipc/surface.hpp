// The shell side of one page call, on the event-loop thread: the sending
// document's key, bounded input, local/remote classification by the address
// that document was committed at, permission check, routing to the URL
// opener, the window service or the command handler, and the JSON reply to
// the calling document. Built from plain parts so it can run without a window.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "acl/permissions.hpp"
#include "ipc/command_handler.hpp"
#include "ipc/command_surface.hpp"
#include "platform/platform.hpp"
#include "services/builtins.hpp"

namespace brivane::ipc {

struct SurfaceParts {
    platform::Backend& backend;  // local origin, windows, the system's URL handler
    acl::Tables tables;
    std::vector<AsyncEntry> async_commands;
    std::function<void()> restart;                   // does not come back in the program
    std::function<void(std::string_view)> log_line;  // one line on standard error
    std::size_t worker_threads = 2;
    services::BuiltinConfig builtins{};  // the built-in services' program values
    // Makes each committed document's key; the system's random source unless set.
    std::function<Result<std::string>()> make_key{};
};

std::unique_ptr<CommandSurface> make_surface(SurfaceParts parts);

}  // namespace brivane::ipc
