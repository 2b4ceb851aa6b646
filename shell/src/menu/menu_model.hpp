// The native menu as data: the core decides the tree, a backend builds it.
#pragma once

#include <string>
#include <vector>

namespace brivane::menu {

// Entries whose effect belongs to the platform's menu facility. They carry no
// text of their own: each backend gives them its platform's label and keys.
enum class Predefined {
    About, Services, Hide, HideOthers, Quit, CloseWindow, Minimize,
    Undo, Redo, Cut, Copy, Paste, SelectAll, FullScreen,
    Find, Print,  // the find bar above the page; the print dialog
};

struct Item {
    enum class Kind { Command, Predefined, Separator };
    Kind kind = Kind::Command;
    std::string id;           // Command: the action identifier ("new-chat")
    std::string label;        // Command: the label ("New Chat")
    std::string accelerator;  // Command: "CmdOrCtrl+N", or empty
    Predefined predefined = Predefined::About;  // Predefined only
};

struct Submenu {
    std::string title;
    std::vector<Item> items;
};

struct MenuBar {
    std::vector<Submenu> submenus;
};

}  // namespace brivane::menu
