#include "menu/menu.hpp"

namespace brivane::menu {

// Placeholder until the menu model lands: an empty bar, no dispatch.
MenuBar application_menu() { return {}; }

std::optional<std::string> dispatch_script(std::string_view) { return std::nullopt; }

}  // namespace brivane::menu
