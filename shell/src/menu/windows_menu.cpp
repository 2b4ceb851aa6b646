/*
 * Translates the menu model into Windows labels, shortcut texts and virtual-key codes. windows_key
 * sends an accelerator through toolkit_accelerator and reads the resulting notation back into a
 * WindowsKey, which windows_shortcut_text turns into display text. windows_item_text joins label
 * and shortcut, taking both from windows_entry for predefined entries and from the item itself for
 * commands. windows_page_entry serves the context menu: it only names the engine's entries, and
 * keeps decides later which of them stay.
 */
#include "menu/windows_menu.hpp"

#include <utility>

#include "menu/accelerator.hpp"

namespace brivane::menu {
namespace {

// Virtual-key codes of the keys a menu of this program can name (winuser.h).
constexpr std::uint16_t kVkF1 = 0x70;
// The names must be spelled as key_name in accelerator.cpp writes them, or windows_key finds no
// code. "equal" and "plus" share 0xBB because they are one key, told apart by Shift.
constexpr std::pair<std::string_view, std::uint16_t> kPunctuation[] = {
    {"semicolon", 0xBA}, {"equal", 0xBB},        {"plus", 0xBB},      {"comma", 0xBC},
    {"minus", 0xBD},     {"period", 0xBE},       {"slash", 0xBF},     {"grave", 0xC0},
    {"bracketleft", 0xDB}, {"backslash", 0xDC},  {"bracketright", 0xDD}, {"apostrophe", 0xDE},
};
// How the menu shows those keys.
constexpr std::pair<std::uint16_t, std::string_view> kShown[] = {
    {0xBA, ";"}, {0xBB, "="}, {0xBC, ","}, {0xBD, "-"}, {0xBE, "."}, {0xBF, "/"},
    {0xC0, "`"}, {0xDB, "["}, {0xDC, "\\"}, {0xDD, "]"}, {0xDE, "'"},
};

// The flags follow the field order of WindowsKey: control, shift, alt. So key(kF4, false, false,
// true) is Alt+F4.
std::optional<WindowsKey> key(std::uint16_t vk, bool control, bool shift = false, bool alt = false) {
    return WindowsKey{vk, control, shift, alt};
}

}  // namespace

std::optional<WindowsKey> windows_key(std::string_view accelerator) {
    const auto named = toolkit_accelerator(accelerator, CommandKey::Control);
    if (!named) return std::nullopt;
    // This is a view into named, which must stay alive and unchanged while rest is in use.
    std::string_view rest = *named;
    WindowsKey out;
    // For "<Control>n", end is 8, so mod is the seven characters "Control", and removing nine
    // leaves "n". toolkit_accelerator closes every bracket and always ends with a key name, so end
    // is found and rest is not empty after the loop.
    while (!rest.empty() && rest.front() == '<') {
        const std::size_t end = rest.find('>');
        const std::string_view mod = rest.substr(1, end - 1);
        if (mod == "Control") out.control = true;
        else if (mod == "Shift") out.shift = true;
        else if (mod == "Alt") out.alt = true;
        else return std::nullopt;  // Meta, Super: no such modifier in a table
        rest.remove_prefix(end + 1);
    }
    if (rest.size() == 1) {
        const char c = rest[0];
        // Virtual-key codes of letters and digits equal their upper-case ASCII characters, while
        // the notation has letters in lower case: 'n' must become 'N', 0x4E.
        out.virtual_key = static_cast<std::uint16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        // "+" is Shift+"=" on the keyboards the table is written for.
        return out;
    }
    // Only function keys reach this point with a capital F, as single letters were handled above.
    // "F5" gives 0x70 + 5 - 1 = 0x74. The number needs no check here because toolkit_accelerator
    // accepts 1 to 24 only.
    if (rest[0] == 'F') {
        int n = 0;
        for (char c : rest.substr(1)) n = n * 10 + (c - '0');
        out.virtual_key = static_cast<std::uint16_t>(kVkF1 + n - 1);
        return out;
    }
    for (const auto& [name, vk] : kPunctuation) {
        if (name == rest) {
            out.virtual_key = vk;
            // "Ctrl++" therefore becomes Control and Shift with 0xBB, which the menu shows as
            // "Ctrl+Shift+=".
            if (name == "plus") out.shift = true;
            return out;
        }
    }
    return std::nullopt;
}

std::string windows_shortcut_text(const WindowsKey& k) {
    std::string text;
    // The modifiers appear in this fixed order, whatever order the accelerator was written in.
    if (k.control) text += "Ctrl+";
    if (k.alt) text += "Alt+";
    if (k.shift) text += "Shift+";
    const std::uint16_t vk = k.virtual_key;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        text += static_cast<char>(vk);
    } else if (vk >= kVkF1 && vk < kVkF1 + 24) {
        text += "F" + std::to_string(vk - kVkF1 + 1);
    } else {
        // Each code stands once in kShown, so at most one text is added; a code found nowhere
        // leaves just the modifiers.
        for (const auto& [code, shown] : kShown)
            if (code == vk) text += shown;
    }
    return text;
}

std::string windows_plain_label(std::string_view label) {
    std::string out;
    for (char c : label) {
        if (c == '&') out += '&';
        out += c;
    }
    return out;
}

// The values after the label are the shortcut, in_accelerator_table and acts. A shown shortcut
// does not imply a table entry: Undo to SelectAll and CloseWindow display their keys with the
// table flag false.
WindowsEntry windows_entry(Predefined entry) {
    using P = Predefined;
    constexpr std::uint16_t kF4 = kVkF1 + 3;
    switch (entry) {
        case P::About: return {"&About", std::nullopt, false, false};
        case P::Services: return {"Services", std::nullopt, false, false};
        case P::Hide: return {"&Hide", key('H', true), true, true};
        case P::HideOthers: return {"Hide Others", key('H', true, false, true), true, false};
        case P::Quit: return {"&Exit", std::nullopt, false, true};
        case P::CloseWindow: return {"Close", key(kF4, false, false, true), false, true};
        case P::Minimize: return {"&Minimize", key('M', true), true, true};
        case P::Undo: return {"Undo", key('Z', true), false, true};
        case P::Redo: return {"Redo", key('Y', true), false, true};
        case P::Cut: return {"Cu&t", key('X', true), false, true};
        case P::Copy: return {"&Copy", key('C', true), false, true};
        case P::Paste: return {"&Paste", key('V', true), false, true};
        case P::SelectAll: return {"Select &All", key('A', true), false, true};
        case P::FullScreen: return {"Toggle Full Screen", std::nullopt, false, false};
        case P::Find: return {"&Find...", key('F', true), true, true};
        case P::Print: return {"&Print...", key('P', true), true, true};
    }
    return {};
}

std::string windows_item_text(const Item& item) {
    switch (item.kind) {
        case Item::Kind::Separator: return {};
        case Item::Kind::Predefined: {
            const WindowsEntry entry = windows_entry(item.predefined);
            // These labels already carry their access-key ampersands, so they must not pass
            // through windows_plain_label, which would double them.
            if (!entry.shortcut) return entry.label;
            return entry.label + "\t" + windows_shortcut_text(*entry.shortcut);
        }
        case Item::Kind::Command: {
            std::string text = windows_plain_label(item.label);
            // An empty accelerator gives nullopt and thus no tab: "Privacy" stays as it is, while
            // "New Chat" becomes "New Chat", a tab and "Ctrl+N".
            if (const auto k = windows_key(item.accelerator)) text += "\t" + windows_shortcut_text(*k);
            return text;
        }
    }
    return {};
}

PageEntry windows_page_entry(std::string_view name) {
    static constexpr std::pair<std::string_view, PageEntry> kNames[] = {
        {"openLinkInNewWindow", PageEntry::OpenLinkInNewWindow},
        {"saveLinkAs", PageEntry::DownloadLink},
        {"copyLinkLocation", PageEntry::CopyLinkAddress},
        {"copyImage", PageEntry::CopyImage},
        {"copyImageLocation", PageEntry::CopyImageAddress},
        {"saveImageAs", PageEntry::DownloadImage},
        {"saveMediaAs", PageEntry::DownloadMedia},
        {"back", PageEntry::GoBack},
        {"forward", PageEntry::GoForward},
        {"reload", PageEntry::Reload},
        {"undo", PageEntry::Undo},
        {"redo", PageEntry::Redo},
        {"cut", PageEntry::Cut},
        {"copy", PageEntry::Copy},
        {"paste", PageEntry::Paste},
        {"pasteAndMatchStyle", PageEntry::PasteAsPlainText},
        {"selectAll", PageEntry::SelectAll},
        {"emoji", PageEntry::InsertEmoji},
        {"inspectElement", PageEntry::InspectElement},
    };
    // Names are compared exactly, case included. A hit does not mean the entry is shown: "back" is
    // known as GoBack, which keeps then drops.
    for (const auto& [known, entry] : kNames)
        if (known == name) return entry;
    // Among them "saveAs", "print", "share", "createQrCode", "webCapture":
    // the page saved, printed or sent elsewhere, which is not this menu's
    // business.
    return PageEntry::Unknown;
}

}  // namespace brivane::menu
