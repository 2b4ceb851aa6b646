// The webviews service: the list of webviews, a webview's position and size
// in its window, and the developer-tools toggle.
#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/platform.hpp"
#include "services/service_call.hpp"

namespace brivane::services {

// Enters the webview commands; `backend` outlives the command table.
void add_webviews_commands(const AddCommand& add, platform::Backend& backend);

}  // namespace brivane::services
