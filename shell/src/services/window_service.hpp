// The window service: the maximize toggle, start-dragging and the read-only
// queries of the calling window, and the document script that turns presses
// on drag regions into those commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/platform.hpp"
#include "services/service_call.hpp"
#include "util/result.hpp"

namespace brivane::services {

inline constexpr std::string_view kToggleMaximize = "window|toggle_maximize";
inline constexpr std::string_view kStartDragging = "window|start_dragging";

// Enters the "window|..." commands, which act on the calling window;
// `backend` outlives the command table.
void add_window_commands(const AddCommand& add, platform::Backend& backend);

// Document-start script for elements marked `data-shell-drag-region`: a
// primary press sends start-dragging, a double press the maximize toggle.
std::string drag_region_script();

}  // namespace brivane::services
