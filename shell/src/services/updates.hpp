// The update commands, the one road to the update service: the updates
// service (updater|check, updater|download_and_install; a found update is
// kept as a handle of the calling document) and the application's
// brivane_check_update and brivane_install_update. All of them go through
// the same hooks, which the program builds on one update service. They block
// on the network: run them on a worker, never on the event loop.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "services/resources.hpp"
#include "services/service_call.hpp"
#include "updater/update_service.hpp"
#include "util/result.hpp"

namespace brivane::services {

struct UpdateHooks {
    std::function<Result<std::optional<updater::AvailableUpdate>>()> check;
    // Returns only on failure: success ends the process.
    std::function<Result<void>(const updater::AvailableUpdate&)> download_and_install;
};

// The hooks of `service`, built once at start-up; when it could not be built,
// its failure is what every update command answers. `exit_cleanup` runs before
// an installer that ends the process is started.
UpdateHooks update_hooks(std::shared_ptr<const Result<updater::UpdateService>> service,
                         std::function<void()> exit_cleanup);

// brivane_check_update: the newer version's text as JSON ("\"1.2.0\""), or
// null when nothing newer is offered.
Result<std::string> check_update_command(const UpdateHooks& hooks);

// brivane_install_update: false when nothing newer is offered; otherwise a
// check of its own (what an earlier check answered is not reused), then
// download, verification and hand-off. A Windows installer is started and the
// process ends (exit code 0); a Debian package goes to the system's software
// installer and the answer is true, so the page can offer the restart.
Result<std::string> install_update_command(const UpdateHooks& hooks);

// Enters the updater commands; they run on a worker, for they wait on the
// network.
void add_updates_commands(const AddCommand& add, UpdateHooks hooks);

}  // namespace brivane::services
