// The start-up check of the update settings. The update commands themselves
// are in services/updates.hpp.
#pragma once

#include "settings/settings.hpp"
#include "util/result.hpp"

namespace brivane::updater {

// Start-up: every endpoint is a URL with the scheme https. A failure is a
// settings error that stops start-up.
Result<void> validate_updater_settings(const UpdaterSettings& settings);

}  // namespace brivane::updater
