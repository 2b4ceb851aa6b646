// The shell's built-in services that keep state for the pages: application
// information, events, images, menus, paths, resources, tray and webviews,
// with the resource handles of each document, and the update hooks. The
// command table (app/commands.cpp) sends each permitted call here by the
// service part of its name.
#pragma once

#include <memory>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/platform.hpp"
#include "services/app_info.hpp"
#include "services/paths.hpp"
#include "services/resources.hpp"
#include "services/service_call.hpp"
#include "services/updates.hpp"

namespace brivane::services {

struct BuiltinConfig {
    AppInfo app;
    BaseDirectories dirs;
    UpdateHooks updates;
};

class Builtins {
public:
    Builtins(platform::Backend& backend, BuiltinConfig config);
    ~Builtins();
    Builtins(const Builtins&) = delete;
    Builtins& operator=(const Builtins&) = delete;

    // Event-loop thread. A command of the services that answer at once (all
    // but the updates); nullopt when none of them has it.
    Answer command(std::string_view name, const nlohmann::json& args, const Caller& caller);

    // Event-loop thread: the calling document's resource handles, for an
    // updates command that runs on a worker with its own reference.
    std::shared_ptr<ResourceTable> resources(const Caller& caller);
    const UpdateHooks& updates() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace brivane::services
