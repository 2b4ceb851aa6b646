#include "services/builtins.hpp"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "util/json_text.hpp"
#include "lib/app.hpp"
#include "services/events.hpp"
#include "services/images.hpp"
#include "services/menus.hpp"
#include "services/resources.hpp"
#include "services/tray.hpp"
#include "services/webviews.hpp"
#include "updater/target.hpp"

namespace brivane::services {

struct Builtins::State {
    State(platform::Backend& b, WorkerPool& p, BuiltinConfig c)
        : backend(b), pool(p), config(std::move(c)), events(b), menus(b) {}
    platform::Backend& backend;
    WorkerPool& pool;
    const BuiltinConfig config;
    ResourceTables tables;
    Events events;
    Menus menus;
};

namespace {

void answer(platform::Reply& reply, Result<std::string> result) {
    if (result) reply.resolve(std::move(*result));
    else reply.reject(json_text_string(result.error()));
}

}  // namespace

Builtins::Builtins(platform::Backend& backend, WorkerPool& pool, BuiltinConfig config)
    : state_(std::make_unique<State>(backend, pool, std::move(config))) {}

Builtins::~Builtins() = default;

bool Builtins::handle(std::string_view name, const nlohmann::json& args, const Caller& caller,
                      const std::shared_ptr<platform::Reply>& reply) {
    State& s = *state_;
    std::shared_ptr<ResourceTable> table = s.tables.for_caller(caller);

    if (is_update_command(name)) {
        // The network work runs on the pool; the task holds its own copies,
        // never this object, and answers when it ends.
        auto task = [name = std::string(name), args = args, table, hooks = s.config.updates,
                     reply]() mutable {
            Answer result = updates_command(name, args, *table, hooks);
            if (result) answer(*reply, std::move(*result));
            else reply->reject(json_text_string("Command " + name + " not found"));
        };
        if (!s.pool.submit(std::move(task)))
            reply->reject(json_text_string("the program is shutting down"));
        return true;
    }

    Answer result = app_info_command(name, s.config.app, s.backend);
    if (!result) result = s.events.command(name, args, caller);
    if (!result) result = paths_command(name, args, s.config.dirs);
    if (!result) result = images_command(name, args, *table, s.config.dirs);
    if (!result) result = resources_command(name, args, *table);
    if (!result) result = webviews_command(name, args, caller, s.backend);
    if (!result) result = s.menus.command(name, args, caller, *table);
    if (!result) result = tray_command(name, args);
    if (!result) return false;
    answer(*reply, std::move(*result));
    return true;
}

BuiltinConfig builtin_config(App& app) {
    const Settings& settings = app.settings();
    BuiltinConfig config;
    config.app = AppInfo{settings.product_name, settings.version, settings.identifier,
                         updater::this_build_target().package_kind};
    config.dirs = base_directories(settings.identifier, [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    });
    platform::Process& process = app.process();
    config.updates.check = [&settings, &process]() -> Result<std::optional<updater::AvailableUpdate>> {
        auto service = updater::UpdateService::create(updater::config_from_settings(settings), process);
        if (!service) return fail(service.error());
        return service->check();
    };
    config.updates.download_and_install = [&settings, &process, &app](
                                              const updater::AvailableUpdate& update) -> Result<void> {
        auto service = updater::UpdateService::create(updater::config_from_settings(settings), process);
        if (!service) return fail(service.error());
        return service->download_and_install(update, [&app] { app.run_exit_cleanup(); });
    };
    return config;
}

}  // namespace brivane::services
