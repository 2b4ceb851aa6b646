/*
 * Collects what the page channel needs from the running App, among it the permission tables, the
 * asynchronous commands and the restart action, and hands it to make_surface() in one
 * SurfaceParts. The lambdas hold `app` by reference, so it must outlive the surface returned here.
 */
#include "ipc/command_surface.hpp"

#include "acl/permissions.hpp"
#include "ipc/app_commands.hpp"
#include "ipc/surface.hpp"
#include "lib/app.hpp"
#include "util/diagnostics.hpp"
#include "services/builtins.hpp"

namespace brivane::ipc {

namespace {
constexpr std::size_t kWorkerThreads = 2;
}  // namespace

std::unique_ptr<CommandSurface> make_command_surface(App& app) {
    std::vector<AsyncEntry> async;
    for (const AppCommand& command : app_async_commands()) {
        // Taken out of the entry so that the lambda holds the function itself, not the loop's
        // reference.
        auto* run = command.run;
        async.push_back({std::string(command.name), [run, &app] { return run(app); }});
    }

    SurfaceParts parts{app.backend(),
                       acl::build_tables(app.settings().service_origin),
                       std::move(async),
                       [&app] { app.restart(); },
                       [](std::string_view line) { write_error_line(line); },
                       kWorkerThreads,
                       services::builtin_config(app)};
    return make_surface(std::move(parts));
}

}  // namespace brivane::ipc
