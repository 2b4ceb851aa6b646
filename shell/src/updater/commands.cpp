#include "updater/commands.hpp"

#include "updater/endpoint.hpp"

namespace brivane::updater {

Result<std::optional<std::string>> check_update(const UpdaterConfig& config, platform::Process& process) {
    auto service = UpdateService::create(config, process);
    if (!service) return Error{service.error()};
    auto found = service->check();
    if (!found) return Error{found.error()};
    if (!*found) return std::optional<std::string>();
    return std::optional<std::string>((*found)->version);
}

Result<bool> install_update(const UpdaterConfig& config, platform::Process& process,
                            const std::function<void()>& exit_cleanup) {
    auto service = UpdateService::create(config, process);
    if (!service) return Error{service.error()};
    // A check of its own: what an earlier check command answered is not reused.
    auto found = service->check();
    if (!found) return Error{found.error()};
    if (!*found) return false;
    auto installed = service->download_and_install(**found, exit_cleanup);
    if (!installed) return Error{installed.error()};
    return true;
}

Result<void> validate_updater_settings(const UpdaterSettings& settings) {
    return validate_endpoints(settings.endpoints);
}

}  // namespace brivane::updater
