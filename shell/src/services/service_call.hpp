// One call to a built-in service as the services see it: the command's name,
// its arguments, who sent it and the answer (the reply's JSON text or a
// failure text). Shared by every built-in service.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "ipc/command_table.hpp"
#include "util/result.hpp"

namespace brivane::services {

// The document a call came from, as the channel names it.
using Caller = ipc::Caller;

// nullopt: the command is not this service's.
using Answer = std::optional<Result<std::string>>;

// Reads a member of a command's argument object.
Result<std::string> text_arg(const nlohmann::json& args, const char* name);
Result<std::uint32_t> id_arg(const nlohmann::json& args, const char* name);
Result<bool> flag_arg(const nlohmann::json& args, const char* name);
// A member that may be missing or null.
const nlohmann::json* optional_arg(const nlohmann::json& args, const char* name);

Result<std::string> failure(std::string text);

}  // namespace brivane::services
