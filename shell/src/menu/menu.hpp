// The application's native menu and what its own items send to the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "menu/menu_model.hpp"

namespace brivane::menu {

// The menu bar of the main window, in display order.
MenuBar application_menu();

// The script that fires the page event for an own item's identifier, or
// nullopt for a predefined entry or any unknown identifier.
std::optional<std::string> dispatch_script(std::string_view item_id);

}  // namespace brivane::menu
