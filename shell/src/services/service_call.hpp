// One call to a built-in service as the services see it: the command's name,
// its arguments, who sent it and the answer (the reply's JSON text or a
// failure text). Shared by every built-in service.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "ipc/command_table.hpp"
#include "util/result.hpp"

namespace brivane::services {

// The document a call came from, as the channel names it.
using Caller = ipc::Caller;

// A command's answer: the reply's JSON text, or the text of its failure.
using Answer = Result<std::string>;

class ResourceTable;

// What answers one command: the permitted call and the resource handles of
// the document that made it. The answer is the reply's JSON text.
using Command = std::function<Answer(const ipc::Call& call, ResourceTable& resources)>;

// Where a command runs: at once on the event loop, or on a worker because it
// waits on the network.
enum class Runs { AtOnce, OnWorker };

// Enters a command in the command table under its whole name ("app|name").
using AddCommand = std::function<void(std::string name, Runs runs, Command command)>;

// Reads a member of a command's argument object.
Result<std::string> text_arg(const nlohmann::json& args, const char* name);
Result<std::uint32_t> id_arg(const nlohmann::json& args, const char* name);
Result<bool> flag_arg(const nlohmann::json& args, const char* name);
// A member that may be missing or null.
const nlohmann::json* optional_arg(const nlohmann::json& args, const char* name);

Result<std::string> failure(std::string text);

}  // namespace brivane::services
