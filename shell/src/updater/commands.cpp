/*
 * Passes the configured endpoint list to validate_endpoints and returns its result unchanged.
 */
#include "updater/commands.hpp"

#include "updater/endpoint.hpp"

namespace brivane::updater {

Result<void> validate_updater_settings(const UpdaterSettings& settings) {
    return validate_endpoints(settings.endpoints);
}

}  // namespace brivane::updater
