// The two update commands pages call, and the start-up check of the update
// settings. Each command builds the update service afresh from the settings
// and blocks the calling thread: run it on a worker, never on the event loop.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/platform.hpp"
#include "settings/settings.hpp"
#include "updater/update_service.hpp"
#include "util/result.hpp"

namespace brivane::updater {

// brivane_check_update: the newer version's text ("1.2.0"), or no value when
// nothing newer is offered.
Result<std::optional<std::string>> check_update(const UpdaterConfig& config, platform::Process& process);

// brivane_install_update: false when nothing newer is offered; otherwise
// downloads, verifies and hands off. A Windows installer is started and the
// process ends (exit code 0) after `exit_cleanup` ran; a Debian package goes
// to the system's software installer and the answer is true, so the page can
// offer the restart.
Result<bool> install_update(const UpdaterConfig& config, platform::Process& process,
                            const std::function<void()>& exit_cleanup);

// Start-up: every endpoint is a URL with the scheme https. A failure is a
// settings error that stops start-up.
Result<void> validate_updater_settings(const UpdaterSettings& settings);

}  // namespace brivane::updater
