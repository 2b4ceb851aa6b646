/*
 * Checks how the shared menu model is put into Windows terms: shortcuts as virtual keys with
 * modifiers, item texts with the shortcut after a tab, and the engine's context entries recognised
 * by name. The own items come from the same own_items list as on other platforms, and the context
 * entries pass through the same arrange_page_menu, so only the translation is particular to
 * Windows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/menu.hpp"
#include "menu/page_menu.hpp"
#include "menu/windows_menu.hpp"

namespace brivane::menu {
namespace {

TEST(WindowsMenu, AcceleratorsBecomeVirtualKeys) {
    struct Case {
        const char* in;
        WindowsKey key;
        const char* shown;
    };
    // After the key code come Control, Shift and Alt. Letters and digits use their upper-case
    // ASCII code, punctuation has codes of its own, and function keys are numbered in sequence: F4
    // is 0x73, so F11, seven further on, is 0x7A.
    const Case cases[] = {
        {"CmdOrCtrl+N", {'N', true, false, false}, "Ctrl+N"},
        {"CmdOrCtrl+,", {0xBC, true, false, false}, "Ctrl+,"},
        {"CmdOrCtrl+\\", {0xDC, true, false, false}, "Ctrl+\\"},
        {"CmdOrCtrl+0", {'0', true, false, false}, "Ctrl+0"},
        {"CmdOrCtrl+=", {0xBB, true, false, false}, "Ctrl+="},
        {"CmdOrCtrl+-", {0xBD, true, false, false}, "Ctrl+-"},
        {"ctrl+shift+z", {'Z', true, true, false}, "Ctrl+Shift+Z"},
        {"Alt+F4", {0x73, false, false, true}, "Alt+F4"},
        {"F11", {0x7A, false, false, false}, "F11"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windows_key(c.in), c.key) << c.in;
        // Going back from the key to text gives the form shown to the user, so "CmdOrCtrl" and
        // "ctrl" both read "Ctrl".
        EXPECT_EQ(windows_shortcut_text(c.key), c.shown) << c.in;
    }
    // A table key has Control, Shift and Alt only; the rest is not a key.
    for (const char* bad : {"Cmd+M", "Super+N", "", "CmdOrCtrl+", "Hyper+N", "CmdOrCtrl+NN"})
        EXPECT_EQ(windows_key(bad), std::nullopt) << bad;
}

TEST(WindowsMenu, EveryOwnItemHasItsShortcutAndAPlainLabel) {
    for (const Item& item : own_items()) {
        const std::string text = windows_item_text(item);
        if (item.accelerator.empty()) {
            EXPECT_EQ(text, item.label);
        } else {
            // An accelerator that Windows cannot express would leave the item with a shortcut that
            // does nothing, so each one must convert.
            ASSERT_TRUE(windows_key(item.accelerator).has_value()) << item.id;
            EXPECT_EQ(text.substr(0, text.find('\t')), item.label) << item.id;
            // Without a tab, find gives npos and adding 1 wraps to 0, so the start of the label
            // would be compared and the check would fail.
            EXPECT_EQ(text.substr(text.find('\t') + 1, 5), "Ctrl+") << item.id;
        }
    }
    // Windows reads a single "&" in a menu text as the access key marker, so each one is doubled
    // to be shown as written.
    EXPECT_EQ(windows_plain_label("Q&A && more"), "Q&&A &&&& more");
}

TEST(WindowsMenu, PredefinedEntriesCarryTheWindowsLabelsAndKeys) {
    using P = Predefined;
    // The last two columns are independent. Undo acts and shows Ctrl+Z but has no place in the
    // accelerator table, while Hide Others has its key in the table and does not act.
    struct Case {
        P entry;
        const char* text;
        bool in_table;
        bool acts;
    };
    const Case cases[] = {
        {P::About, "&About", false, false},
        {P::Services, "Services", false, false},
        {P::Hide, "&Hide\tCtrl+H", true, true},
        {P::HideOthers, "Hide Others\tCtrl+Alt+H", true, false},
        {P::Quit, "&Exit", false, true},
        {P::CloseWindow, "Close\tAlt+F4", false, true},
        {P::Undo, "Undo\tCtrl+Z", false, true},
        {P::Redo, "Redo\tCtrl+Y", false, true},
        {P::Cut, "Cu&t\tCtrl+X", false, true},
        {P::Copy, "&Copy\tCtrl+C", false, true},
        {P::Paste, "&Paste\tCtrl+V", false, true},
        {P::SelectAll, "Select &All\tCtrl+A", false, true},
        {P::Minimize, "&Minimize\tCtrl+M", true, true},
        {P::FullScreen, "Toggle Full Screen", false, false},
    };
    for (const auto& c : cases) {
        Item item;
        item.kind = Item::Kind::Predefined;
        item.predefined = c.entry;
        EXPECT_EQ(windows_item_text(item), c.text) << predefined_id(c.entry);
        EXPECT_EQ(windows_entry(c.entry).in_accelerator_table, c.in_table) << predefined_id(c.entry);
        EXPECT_EQ(windows_entry(c.entry).acts, c.acts) << predefined_id(c.entry);
    }
}

// The Windows engine's own entries, by its names, meet the same rule as
// the other engine's: on a link, the menu offers the program's two entries
// and keeps copying, never a new window or a download.
TEST(WindowsMenu, TheEnginesContextEntriesAreJudgedByTheirNames) {
    const std::vector<std::string> names = {"openLinkInNewWindow", "saveLinkAs", "copyLinkLocation",
                                            "copy", "saveAs", "print", "undo", "inspectElement",
                                            "futureEntry", ""};
    std::vector<PageEntry> entries;
    // Unrecognised names are added as Unknown, not skipped, so entries and names keep the same
    // indices.
    for (const std::string& name : names) entries.push_back(windows_page_entry(name));
    EXPECT_EQ(entries, (std::vector<PageEntry>{PageEntry::OpenLinkInNewWindow, PageEntry::DownloadLink,
                                               PageEntry::CopyLinkAddress, PageEntry::Copy,
                                               PageEntry::Unknown, PageEntry::Unknown, PageEntry::Undo,
                                               PageEntry::InspectElement, PageEntry::Unknown,
                                               PageEntry::Unknown}));
    std::vector<std::string> shown;
    for (const PageMenuSlot& slot : arrange_page_menu(entries, {true, true})) {
        if (slot.own) shown.emplace_back(label(*slot.own));
        else if (slot.proposed) shown.push_back(names[*slot.proposed]);
        else shown.emplace_back("-");
    }
    // "copyLinkLocation" is missing because the program's own "Copy Link Address" replaces it;
    // "saveAs" and "print" go as Unknown.
    EXPECT_EQ(shown, (std::vector<std::string>{"Open Link in Browser", "Copy Link Address", "-", "copy", "undo",
                                               "inspectElement"}));
}

}  // namespace
}  // namespace brivane::menu
