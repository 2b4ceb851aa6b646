// The shell's built-in services behind the command surface: application
// information, events, images, menus, paths, resources, tray, updates and
// webviews (the URL opener and the window service live in the IPC layer).
// The surface checks the key and the permissions first; this only routes a
// permitted call to its service and answers it.
#pragma once

#include <memory>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "util/worker_pool.hpp"
#include "platform/platform.hpp"
#include "services/app_info.hpp"
#include "services/paths.hpp"
#include "services/service_call.hpp"
#include "services/updates.hpp"

namespace brivane {
class App;
}

namespace brivane::services {

struct BuiltinConfig {
    AppInfo app;
    BaseDirectories dirs;
    UpdateHooks updates;
};

// The real program's values: settings, XDG folders of the identifier, the
// update service built from the settings.
BuiltinConfig builtin_config(App& app);

class Builtins {
public:
    Builtins(platform::Backend& backend, WorkerPool& pool, BuiltinConfig config);
    ~Builtins();
    Builtins(const Builtins&) = delete;
    Builtins& operator=(const Builtins&) = delete;

    // Event-loop thread. False when no built-in service here has the command;
    // otherwise the call is answered through `reply` (update commands later,
    // from a worker).
    bool handle(std::string_view name, const nlohmann::json& args, const Caller& caller,
                const std::shared_ptr<platform::Reply>& reply);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace brivane::services
