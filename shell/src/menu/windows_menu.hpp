// The menu as Windows shows it: labels with their access keys, the Windows
// labels and shortcuts of the predefined entries, and accelerators as the
// virtual-key codes of an accelerator table. Plain data: the Win32 backend
// only copies it into an HMENU and an HACCEL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "menu/menu_model.hpp"
#include "menu/page_menu.hpp"

namespace brivane::menu {

struct WindowsKey {
    std::uint16_t virtual_key = 0;  // a Win32 VK_ code
    bool control = false;
    bool shift = false;
    bool alt = false;
    friend bool operator==(const WindowsKey&, const WindowsKey&) = default;
};

// "CmdOrCtrl+N" as a Windows key ("CmdOrCtrl" is Control there). nullopt for
// what toolkit_accelerator cannot name, and for Command or Super, which a
// Windows accelerator table cannot hold.
std::optional<WindowsKey> windows_key(std::string_view accelerator);

// The shortcut as a menu shows it right of the label: "Ctrl+Shift+N", "Ctrl+,".
std::string windows_shortcut_text(const WindowsKey& key);

// A label shown as it is: every ampersand doubled, so none marks an access key.
std::string windows_plain_label(std::string_view label);

// A predefined entry on Windows: its label (an ampersand before the access
// key), the shortcut the menu shows, whether the accelerator table carries it
// (Alt+F4 is the window's own), and whether it has any effect at all.
struct WindowsEntry {
    std::string label;
    std::optional<WindowsKey> shortcut;
    bool in_accelerator_table = false;
    bool acts = true;
};
WindowsEntry windows_entry(Predefined entry);

// An entry of the page's context menu as the Windows engine names it
// ("copyLinkLocation", "saveImageAs", ...); a name it does not know is
// Unknown, so a new engine's entry goes.
PageEntry windows_page_entry(std::string_view name);

// The whole text of one menu item: the label, then a tab and the shortcut
// when it has one.
std::string windows_item_text(const Item& item);

}  // namespace brivane::menu
