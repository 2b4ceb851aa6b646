/*
 * Registers commands that answer questions about the running program. The fixed facts are encoded
 * as JSON once, while the commands are being entered, and every call returns that ready text. Only
 * the engine's version is asked of the backend at call time, so a failure there reaches the caller
 * as that command's error.
 */
#include "services/app_info.hpp"

#include <nlohmann/json.hpp>

#include "util/json_text.hpp"

namespace brivane::services {

void add_app_info_commands(const AddCommand& add, const AppInfo& info,
                           const platform::Backend& backend) {
    auto text = [&add](const char* name, std::string value) {
        add(name, Runs::AtOnce, [answer = json_text_string(value)](const ipc::Call&, ResourceTable&) {
            return Result<std::string>(answer);
        });
    };
    text("app|name", info.name);
    text("app|version", info.version);
    text("app|identifier", info.identifier);
    // With no installer kind the answer is the bare JSON word null, which a page can tell from a
    // quoted text.
    const std::string kind = info.installer_kind ? json_text_string(*info.installer_kind) : "null";
    add("app|installer_kind", Runs::AtOnce,
        [kind](const ipc::Call&, ResourceTable&) { return Result<std::string>(kind); });
    // The program runs the one window "main" and pages may not open others.
    add("app|supports_multiple_windows", Runs::AtOnce,
        [](const ipc::Call&, ResourceTable&) { return Result<std::string>("false"); });
    add("app|framework_version", Runs::AtOnce,
        [&backend](const ipc::Call&, ResourceTable&) -> Result<std::string> {
            auto version = backend.framework_version();
            if (!version) return failure(version.error());
            return json_text_string(*version);
        });
}

}  // namespace brivane::services
