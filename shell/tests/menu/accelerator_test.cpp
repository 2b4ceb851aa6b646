/*
 * Checks the translation of the menu's shortcut texts into the toolkit's notation, where modifiers
 * stand in angle brackets before the key name. Each valid text is converted twice, once for each
 * meaning of "CmdOrCtrl"; malformed texts must give no value at all.
 */
#include <gtest/gtest.h>

#include "menu/accelerator.hpp"

namespace brivane::menu {
namespace {

TEST(ToolkitAccelerator, ConvertsModifiersAndKeyNames) {
    struct Case {
        const char* in;
        const char* control;  // "CmdOrCtrl" is Control
        const char* command;  // "CmdOrCtrl" is Command
    };
    // Letters come out in lower case and punctuation by name. In "Ctrl++" the first plus separates
    // and the second is the key.
    const Case cases[] = {
        {"CmdOrCtrl+N", "<Control>n", "<Meta>n"},
        {"CmdOrCtrl+K", "<Control>k", "<Meta>k"},
        {"CmdOrCtrl+,", "<Control>comma", "<Meta>comma"},
        {"CmdOrCtrl+\\", "<Control>backslash", "<Meta>backslash"},
        {"CmdOrCtrl+R", "<Control>r", "<Meta>r"},
        {"CmdOrCtrl+0", "<Control>0", "<Meta>0"},
        {"CmdOrCtrl+=", "<Control>equal", "<Meta>equal"},
        {"CmdOrCtrl+-", "<Control>minus", "<Meta>minus"},
        {"CommandOrControl+Shift+z", "<Control><Shift>z", "<Meta><Shift>z"},
        {"Ctrl+Alt+H", "<Control><Alt>h", "<Control><Alt>h"},
        {"ctrl+q", "<Control>q", "<Control>q"},
        {"Cmd+M", "<Meta>m", "<Meta>m"},
        {"F11", "F11", "F11"},
        {"Ctrl++", "<Control>plus", "<Control>plus"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toolkit_accelerator(c.in, CommandKey::Control), c.control) << c.in;
        EXPECT_EQ(toolkit_accelerator(c.in, CommandKey::Command), c.command) << c.in;
    }
}

TEST(ToolkitAccelerator, RejectsWhatItCannotName) {
    // Covers a missing key, an unknown modifier, two letters as a key, an empty part between
    // separators, function keys just outside F1 to F24, and a character beyond ASCII.
    const char* const bad[] = {
        "", "CmdOrCtrl+", "CmdOrCtrl", "Hyper+N", "CmdOrCtrl+NN", "CmdOrCtrl+F0",
        "F25", "CmdOrCtrl+\xc3\xa9", "+N", "CmdOrCtrl++N",
    };
    for (const char* in : bad)
        EXPECT_FALSE(toolkit_accelerator(in, CommandKey::Control).has_value()) << '"' << in << '"';
}

}  // namespace
}  // namespace brivane::menu
