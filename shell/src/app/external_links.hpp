// Links a person sends out of the window by hand (the page's context menu):
// they leave by the same rule as a page's own `open_url` call, so a page
// cannot reach through the menu what it could not open with a click.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "util/result.hpp"

namespace brivane {

// Whether the system's browser (mail, phone) handler may receive `url`.
bool opens_in_browser(std::string_view url);

// Hands `url` to the system's handler when it may have it; refuses otherwise.
Result<void> open_in_browser(platform::Backend& backend, const std::string& url);

// Fills the context menu's link hooks with the two above.
void add_link_hooks(platform::Hooks& hooks, platform::Backend& backend);

}  // namespace brivane
