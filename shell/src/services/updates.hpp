// The updates service: check for a newer version through the update service
// and install the one found. A found update is kept as a handle of the
// calling document. Blocks on the network: run on a worker, never on the
// event loop.
#pragma once

#include <functional>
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

inline bool is_update_command(std::string_view name) { return name.rfind("updater|", 0) == 0; }

Answer updates_command(std::string_view name, const nlohmann::json& args, ResourceTable& table,
                       const UpdateHooks& hooks);

}  // namespace brivane::services
