// The shell's built-in services that keep state for the pages: application
// information, events, images, menus, paths, resources, tray and webviews,
// with the resource handles of each document, and the update hooks. Each
// service enters its commands in the command table (app/commands.cpp) by
// their whole names at start-up.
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

    // Enters every command of the built-in services. They use this object,
    // which must outlive the command table.
    void add_commands(const AddCommand& add);

    // Event-loop thread: the calling document's resource handles, which a
    // command gets with its call (a worker's command holds its own reference).
    std::shared_ptr<ResourceTable> resources(const Caller& caller);
    const UpdateHooks& updates() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace brivane::services
