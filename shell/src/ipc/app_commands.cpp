#include "ipc/app_commands.hpp"

#include "updater/page_commands.hpp"

namespace brivane::ipc {

const std::vector<AppCommand>& app_async_commands() {
    // One line per command: {"name", &function}.
    static const std::vector<AppCommand> commands = {
        {"brivane_check_update", &updater::check_update_command},
        {"brivane_install_update", &updater::install_update_command},
    };
    return commands;
}

}  // namespace brivane::ipc
