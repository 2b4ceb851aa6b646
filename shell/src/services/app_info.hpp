// The application-information service: the program's name, version,
// identifier, the browser engine's version, the installer kind and whether
// it runs several windows. (Its listeners live with the events service.)
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/platform.hpp"
#include "services/service_call.hpp"

namespace brivane::services {

struct AppInfo {
    std::string name;
    std::string version;
    std::string identifier;
    std::optional<std::string> installer_kind;  // none: not shipped in an installer
};

// Enters the service's commands; `backend` outlives the command table.
void add_app_info_commands(const AddCommand& add, const AppInfo& info,
                           const platform::Backend& backend);

}  // namespace brivane::services
