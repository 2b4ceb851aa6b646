// The application's native menu and what its own items send to the page.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "menu/menu_model.hpp"

namespace brivane::menu {

// The eleven own items, in the order they are created (new-chat first,
// status last). Each identifier is also the action the page receives.
std::span<const Item> own_items();

// The identifier a predefined entry's menu event carries ("copy",
// "close-window", ...). None of them is an own action.
std::string_view predefined_id(Predefined entry);

// The menu bar of the main window, in display order.
MenuBar application_menu();

// The script that fires the page event for an own item's identifier, or
// nullopt for a predefined entry or any unknown identifier (compared exactly).
std::optional<std::string> dispatch_script(std::string_view item_id);

}  // namespace brivane::menu
