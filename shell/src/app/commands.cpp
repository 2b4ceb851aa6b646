/*
 * Builds the table that maps command names to handlers, and the channel that serves it.
 * command_parts gathers values, directories and hooks from the App, command_table turns them into
 * handlers, and make_page_channel joins the table with the permission tables. Apart from the
 * restart, a handler answers either on the calling thread or from a worker through on_pool. The
 * handlers share one pool and one Builtins through shared pointers, which keep both alive after
 * command_table returns.
 */
#include "app/commands.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "acl/permissions.hpp"
#include "app/app.hpp"
#include "ipc/channel.hpp"
#include "services/url_opener.hpp"
#include "services/window_service.hpp"
#include "updater/target.hpp"
#include "util/diagnostics.hpp"
#include "util/json_text.hpp"
#include "util/worker_pool.hpp"

namespace brivane {
namespace {

void answer(platform::Reply& reply, Result<std::string> result) {
    if (!result) reply.reject(json_text_string(result.error()));
    else reply.resolve(std::move(result.value()));
}

// Runs `task` on the pool and answers from there: a slow network task never
// holds up the event loop. The task holds copies of what it needs.
void on_pool(WorkerPool& pool, ipc::Call& call, std::function<Result<std::string>()> task) {
    // Copied so that the task keeps its own handle on the reply; `call` is only a reference and
    // may be gone when a worker runs.
    auto reply = call.reply;
    const bool queued = pool.submit([task = std::move(task), reply] { answer(*reply, task()); });
    if (!queued) reply->reject(json_text_string("the program is shutting down"));
}

}  // namespace

ipc::CommandTable command_table(CommandParts parts) {
    platform::Backend& backend = parts.backend;
    auto pool = std::make_shared<WorkerPool>(parts.worker_threads);
    auto builtins = std::make_shared<services::Builtins>(backend, std::move(parts.builtins));
    const services::UpdateHooks& updates = builtins->updates();
    ipc::CommandTable table;

    // The application's own commands.
    table.add("brivane_restart", [restart = std::move(parts.restart)](ipc::Call) {
        restart();  // never answered: the process ends and a new instance starts
    });
    // `updates` is a reference in this function, but the lambdas capture it by copy, so the
    // handler and each queued task hold hooks of their own.
    table.add("brivane_check_update", [pool, updates](ipc::Call call) {
        on_pool(*pool, call, [updates] { return services::check_update_command(updates); });
    });
    table.add("brivane_install_update", [pool, updates](ipc::Call call) {
        on_pool(*pool, call, [updates] { return services::install_update_command(updates); });
    });

    // The URL opener.
    table.add("open_url", [&backend](ipc::Call call) {
        answer(*call.reply, services::open_url(call.args, call.scope, backend));
    });

    // The window service and the built-in services, each command by its
    // whole name. Each handler gets the calling document's resource handles.
    const services::AddCommand add = [&table, pool, builtins](std::string name, services::Runs runs,
                                                              services::Command command) {
        // `table` is captured by reference, so `add` may be used only while this function runs;
        // the handlers it makes copy the shared pointers instead.
        if (runs == services::Runs::AtOnce) {
            table.add(std::move(name), [builtins, command = std::move(command)](ipc::Call call) {
                answer(*call.reply, command(call, *builtins->resources(call.caller)));
            });
        } else {
            table.add(std::move(name), [pool, builtins, command = std::move(command)](ipc::Call call) {
                // Looked up before queueing, so the lookup stays on the handler's thread and the
                // task carries the result along with a copy of the call.
                auto resources = builtins->resources(call.caller);
                on_pool(*pool, call, [command, call, resources] { return command(call, *resources); });
            });
        }
    };
    services::add_window_commands(add, backend);
    builtins->add_commands(add);
    return table;
}

CommandParts command_parts(App& app) {
    const Settings& settings = app.settings();
    services::BuiltinConfig config;
    config.app = services::AppInfo{settings.product_name, settings.version, settings.identifier,
                                   updater::this_build_target().package_kind};
    // The folders the system names (Windows), else the XDG variables.
    if (auto folders = app.backend().system_folders()) {
        config.dirs = services::known_folder_directories(settings.identifier, *folders);
    } else {
        config.dirs = services::base_directories(
            settings.identifier, [](const char* name) -> std::optional<std::string> {
                const char* value = std::getenv(name);
                // A std::string cannot be built from a null pointer, so an unset variable becomes
                // nullopt; one set to nothing still arrives as an empty string.
                if (!value) return std::nullopt;
                return std::string(value);
            });
    }
    // The one update service: its settings were checked at start-up.
    auto service = std::make_shared<const Result<updater::UpdateService>>(
        updater::UpdateService::create(updater::config_from_settings(settings), app.process()));
    // A failed create is not handled here: the Result goes into the hooks as it is. This clean-up
    // step and the restart below hold `app` by reference, so the App must outlive the commands.
    config.updates = services::update_hooks(std::move(service), [&app] { app.run_exit_cleanup(); });
    return CommandParts{app.backend(), std::move(config), [&app] { app.restart(); }};
}

ipc::ChannelScripts page_scripts() {
    ipc::ChannelScripts scripts = ipc::channel_scripts();
    // Appended after the channel's own text, because these scripts call through it.
    scripts.page_world += services::link_click_script();
    scripts.page_world += services::drag_region_script();
    return scripts;
}

std::unique_ptr<ipc::Channel> make_page_channel(App& app) {
    ipc::ChannelParts parts{app.backend(), acl::build_tables(app.settings().service_origin),
                            command_table(command_parts(app)),
                            [](std::string_view line) { write_error_line(line); }};
    return ipc::make_channel(std::move(parts));
}

}  // namespace brivane
