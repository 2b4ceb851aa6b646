/*
 * Runs the updater with settings and process taken from the application and turns its answer into
 * JSON text, passing failures on unchanged.
 */
#include "updater/page_commands.hpp"

#include "util/json_text.hpp"
#include "lib/app.hpp"
#include "updater/commands.hpp"

namespace brivane::updater {

Result<std::string> check_update_command(App& app) {
    auto found = check_update(config_from_settings(app.settings()), app.process());
    if (!found) return Error{found.error()};
    // The outer result holds failure or answer; the inner one is empty when there is no update,
    // which becomes null.
    return *found ? json_text_string(**found) : std::string("null");
}

Result<std::string> install_update_command(App& app) {
    auto installed = install_update(config_from_settings(app.settings()), app.process(),
                                    [&app] { app.run_exit_cleanup(); });
    if (!installed) return Error{installed.error()};
    return std::string(*installed ? "true" : "false");
}

}  // namespace brivane::updater
