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

// A label whose access key is marked with "&" ("Cu&t", "Select &All"; "&&"
// is an ampersand) in the toolkit's notation, where "_" marks it ("Cu_t")
// and a literal underscore is doubled. A label without a marker gets its
// first letter as the access key ("File" -> "_File"), so Alt with that letter
// opens a menu title.
std::string mnemonic_label(std::string_view label);

}  // namespace brivane::menu
