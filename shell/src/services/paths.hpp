// The paths service: text operations on file paths (this system's "/"
// form) and the program's own base folders under the XDG directories.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "services/service_call.hpp"

namespace brivane::services {

// Base folder name ("app_data", "cache", ...) → absolute folder. Names the
// system cannot give (no HOME) are missing.
using BaseDirectories = std::map<std::string, std::filesystem::path, std::less<>>;

// From the XDG variables (relative values are ignored, as the XDG rules
// ask) and HOME; the app_* folders are named after `identifier`.
BaseDirectories base_directories(
    const std::string& identifier,
    const std::function<std::optional<std::string>(const char*)>& env);

std::string normalize_path(std::string_view path);

void add_paths_commands(const AddCommand& add, const BaseDirectories& dirs);

}  // namespace brivane::services
