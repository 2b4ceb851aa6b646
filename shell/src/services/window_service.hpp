// The window service: the maximize toggle, start-dragging and the read-only
// queries of the calling window, and the document script that turns presses
// on drag regions into those commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/platform.hpp"
#include "util/result.hpp"

namespace brivane::services {

inline constexpr std::string_view kToggleMaximize = "window|toggle_maximize";
inline constexpr std::string_view kStartDragging = "window|start_dragging";

// Runs a "window|..." command against `window`. The result is the reply's
// JSON text; nullopt when the service has no such command.
std::optional<Result<std::string>> window_command(std::string_view command,
                                                  const nlohmann::json& args,
                                                  platform::Window& window,
                                                  platform::Backend& backend);

// The same for the window labelled `label`, which must exist.
std::optional<Result<std::string>> window_call(std::string_view command, const nlohmann::json& args,
                                               const std::string& label,
                                               platform::Backend& backend);

// Document-start script for elements marked `data-shell-drag-region`: a
// primary press sends start-dragging, a double press the maximize toggle.
std::string drag_region_script();

}  // namespace brivane::services
