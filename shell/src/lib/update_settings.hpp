// The update service's settings check at start-up: every endpoint must be an
// https URL, or the program does not start.
#pragma once

#include "settings/settings.hpp"
#include "util/result.hpp"

namespace brivane {

Result<void> validate_update_settings(const UpdaterSettings& updater);

}  // namespace brivane
