#include "ipc/app_commands.hpp"

namespace brivane::ipc {

const std::vector<AppCommand>& app_async_commands() {
    // One line per command: {"name", &function}. The update commands join
    // here when the update service lands.
    static const std::vector<AppCommand> commands = {};
    return commands;
}

}  // namespace brivane::ipc
