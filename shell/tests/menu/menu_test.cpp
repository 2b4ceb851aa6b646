/*
 * Pins down the application menu as data, before any toolkit sees it: which items exist, how they
 * are arranged, what script a click sends to the page and how labels mark their access keys. An
 * item is either the program's own, with an identifier that dispatch_script turns into a page
 * event, or predefined, in which case it gets no script. The expected texts are written out in
 * full, so a change to the menu has to be repeated here.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "menu/menu.hpp"

namespace brivane::menu {
namespace {

// One line per entry: the identifier of an own item, "-" for a separator, or
// the predefined entry's kind in brackets.
std::string describe(const Item& item) {
    switch (item.kind) {
        case Item::Kind::Separator: return "-";
        case Item::Kind::Command: return item.id;
        case Item::Kind::Predefined: break;
    }
    // The brackets keep the two kinds apart: an own item that took the place of a predefined one
    // with the same identifier would change the text.
    return "[" + std::string(predefined_id(item.predefined)) + "]";
}

TEST(MenuModel, OwnItemsInCreationOrderWithLabelsAndAccelerators) {
    struct Expected {
        const char *id, *label, *accelerator;
    };
    const Expected expected[] = {
        {"new-chat", "New Chat", "CmdOrCtrl+N"},
        {"search", "Search Conversations", "CmdOrCtrl+K"},
        {"settings", "Settings...", "CmdOrCtrl+,"},
        {"toggle-sidebar", "Toggle Sidebar", "CmdOrCtrl+\\"},
        {"reload", "Reload Brivane", "CmdOrCtrl+R"},
        {"actual-size", "Actual Size", "CmdOrCtrl+0"},
        {"zoom-in", "Zoom In", "CmdOrCtrl+="},
        {"zoom-out", "Zoom Out", "CmdOrCtrl+-"},
        {"help", "Brivane Help", ""},
        {"privacy", "Privacy", ""},
        {"status", "Service Status", ""},
    };
    const auto items = own_items();
    // Stops the test on a different count, since the loop indexes expected by the position in
    // items.
    ASSERT_EQ(items.size(), std::size(expected));
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].kind, Item::Kind::Command);
        EXPECT_EQ(items[i].id, expected[i].id);
        EXPECT_EQ(items[i].label, expected[i].label);
        EXPECT_EQ(items[i].accelerator, expected[i].accelerator);
    }
}

TEST(MenuModel, TreeHasSixSubmenusInOrderWithSeparatorsAndPredefinedEntries) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"Brivane", {"[about]", "-", "settings", "-", "[services]", "-", "[hide]",
                     "[hide-others]", "-", "[quit]"}},
        {"File", {"new-chat", "-", "[print]", "-", "[close-window]"}},
        {"Edit", {"[undo]", "[redo]", "-", "[cut]", "[copy]", "[paste]", "[select-all]", "-", "[find]"}},
        {"View", {"search", "toggle-sidebar", "-", "reload", "-", "actual-size", "zoom-in",
                  "zoom-out", "-", "[full-screen]"}},
        {"Window", {"[minimize]", "[close-window]"}},
        {"Help", {"help", "privacy", "status"}},
    };
    const MenuBar bar = application_menu();
    ASSERT_EQ(bar.submenus.size(), expected.size());
    for (std::size_t s = 0; s < expected.size(); ++s) {
        EXPECT_EQ(bar.submenus[s].title, expected[s].first);
        std::vector<std::string> got;
        // Reduces each submenu to a list of short texts, so one comparison covers its items, their
        // order and the separators.
        for (const Item& item : bar.submenus[s].items) got.push_back(describe(item));
        EXPECT_EQ(got, expected[s].second) << "submenu " << expected[s].first;
    }
    // The tree carries the own items with their labels and accelerators.
    for (const auto& submenu : bar.submenus)
        for (const Item& item : submenu.items)
            for (const Item& own : own_items())
                if (item.kind == Item::Kind::Command && own.id == item.id) {
                    // describe shows only the identifier of an own item, so label and accelerator
                    // are compared here, with the entry of the same identifier in own_items.
                    EXPECT_EQ(item.label, own.label);
                    EXPECT_EQ(item.accelerator, own.accelerator);
                }
}

TEST(MenuDispatch, EveryOwnActionFiresThePageEventWithItsName) {
    for (const Item& item : own_items()) {
        const auto script = dispatch_script(item.id);
        // An ASSERT, because the next check dereferences the optional.
        ASSERT_TRUE(script.has_value()) << item.id;
        EXPECT_EQ(*script,
                  "window.dispatchEvent(new CustomEvent('brivane:native-menu', { detail: \"" +
                      item.id + "\" }));");
    }
}

TEST(MenuDispatch, NothingForPredefinedEntriesOrUnknownIdentifiers) {
    // The match must be exact: another case, a trailing space or line break, a shortened name or
    // an underscore for the hyphen all give no script.
    const char* const ids[] = {
        "", "copy", "quit", "close-window", "about", "New-Chat", "new-chat ", "new_chat",
        "new-cha", "new-chat\n", "zoom", "STATUS",
    };
    for (const char* id : ids) EXPECT_FALSE(dispatch_script(id).has_value()) << '"' << id << '"';
    for (const auto& submenu : application_menu().submenus) {
        for (const Item& item : submenu.items) {
            if (item.kind != Item::Kind::Predefined) continue;
            // Predefined entries have identifiers too, but these must never reach the page as
            // events.
            EXPECT_FALSE(dispatch_script(predefined_id(item.predefined)).has_value());
        }
    }
    // The length of 9 keeps the zero byte in the string. A comparison that stopped at that byte
    // would take it for "new-chat".
    EXPECT_FALSE(dispatch_script(std::string("new-chat\0", 9)).has_value());
}

// A single "&" before a character becomes "_", "&&" becomes a plain "&", and an underscore already
// in the label is doubled so that it stays visible. A label without a marker gets one in front:
// "Save && Quit" has only an escaped ampersand, so it becomes "_Save & Quit". A lone "&" at the
// end marks nothing and stays as it is.
TEST(MenuMnemonics, TheAccessKeyMarkerBecomesTheToolkitsAndTitlesGetTheirFirstLetter) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Cu&t", "Cu_t"},
        {"Select &All", "Select _All"},
        {"&Copy", "_Copy"},
        {"File", "_File"},
        {"Brivane", "_Brivane"},
        {"Save && Quit", "_Save & Quit"},
        {"A && &B", "A & _B"},
        {"snake_case", "_snake__case"},
        {"&x_y", "_x__y"},
        {"&&", "_&"},
        {"end&", "_end&"},
        {"", ""},
    };
    for (const auto& [label, expected] : cases) EXPECT_EQ(mnemonic_label(label), expected) << label;
    // The titles carry no marker of their own, so each must get its first letter as access key.
    for (const auto& submenu : application_menu().submenus)
        EXPECT_EQ(mnemonic_label(submenu.title), "_" + submenu.title) << "Alt+" << submenu.title.front();
}

}  // namespace
}  // namespace brivane::menu

