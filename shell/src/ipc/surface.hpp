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
#include "ipc/command_surface.hpp"
#include "ipc/command_table.hpp"
#include "platform/platform.hpp"
#include "util/result.hpp"

namespace brivane::ipc {

struct SurfaceParts {
    platform::Backend& backend;  // the local origin
    acl::Tables tables;
    CommandTable commands;                           // every command, by name
    std::function<void(std::string_view)> log_line;  // one line on standard error
    // Makes each committed document's key; the system's random source unless set.
    std::function<Result<std::string>()> make_key{};
};

std::unique_ptr<CommandSurface> make_surface(SurfaceParts parts);

}  // namespace brivane::ipc
