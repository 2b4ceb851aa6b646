/*
 * Checks the context menu shown over a page. The engine proposes a list of entries; keeps decides
 * for each kind whether it may stay, and arrange_page_menu builds the final menu from the kept
 * ones, the program's own link entries and the separators between them. The result refers to
 * proposed entries by their index, so the tests turn it into one line of text to compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/page_menu.hpp"

namespace brivane::menu {
namespace {

using E = PageEntry;

// The rule looks at the kind of entry alone, not at what the pointer is on. Unknown is dropped, so
// an entry nobody has decided on does not appear.
TEST(PageMenu, KeepsEditingSpellingAndCopyingDropsWindowsDownloadsAndNavigation) {
    struct Case {
        PageEntry entry;
        bool kept;
    };
    const Case cases[] = {
        {E::OpenLink, false},          {E::OpenLinkInNewWindow, false},
        {E::DownloadLink, false},      {E::CopyLinkAddress, true},
        {E::OpenImageInNewWindow, false}, {E::DownloadImage, false},
        {E::CopyImage, true},          {E::CopyImageAddress, true},
        {E::OpenMediaInNewWindow, false}, {E::DownloadMedia, false},
        {E::CopyMediaAddress, true},   {E::MediaControl, true},
        {E::OpenFrameInNewWindow, false},
        {E::GoBack, false},            {E::GoForward, false},
        {E::Stop, false},              {E::Reload, false},
        {E::Undo, true},               {E::Redo, true},
        {E::Cut, true},                {E::Copy, true},
        {E::Paste, true},              {E::PasteAsPlainText, true},
        {E::Delete, true},             {E::SelectAll, true},
        {E::InputMethods, true},       {E::Unicode, true},
        {E::InsertEmoji, true},        {E::FontMenu, true},
        {E::TextStyle, true},
        {E::SpellingGuess, true},      {E::NoGuessesFound, true},
        {E::IgnoreSpelling, true},     {E::LearnSpelling, true},
        {E::IgnoreGrammar, true},
        {E::InspectElement, true},
        {E::Unknown, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keeps(c.entry), c.kept) << "entry " << static_cast<int>(c.entry);
    }
}

// The arranged menu as text: own entries by label, proposed ones as "#index",
// separators as "-".
std::string shown(const std::vector<PageMenuSlot>& slots) {
    std::string out;
    for (const PageMenuSlot& slot : slots) {
        if (!out.empty()) out += " | ";
        if (slot.own) out += label(*slot.own);
        else if (slot.proposed) out += "#" + std::to_string(*slot.proposed);
        else out += "-";
    }
    return out;
}

TEST(PageMenu, ArrangesTheMenuForWhatThePointerIsOn) {
    const PageMenuTarget none;
    // The first value says that the pointer is on a link, the second that the browser may open it.
    // Without the second, only copying the address is offered.
    const PageMenuTarget link{true, true};
    const PageMenuTarget unsafe_link{true, false};
    struct Case {
        const char* what;
        std::vector<PageEntry> proposed;
        PageMenuTarget target;
        const char* expected;
    };
    // Indices count every proposed entry, dropped ones and separators included. For the image
    // inside a link, 0 to 3 are the link entries, 4 is the separator and 5 and 6 are dropped, so
    // the two copy entries appear as #7 and #8. CopyLinkAddress passes keeps, yet gives way on a
    // link because the program's own entry does the same. A separator remains only between two
    // visible entries, never at an end or next to another.
    const Case cases[] = {
        {"a link: own entries first, the engine's copy of its address gives way",
         {E::OpenLink, E::OpenLinkInNewWindow, E::DownloadLink, E::CopyLinkAddress},
         link, "Open Link in Browser | Copy Link Address"},
        {"a link the browser may not take (http, javascript) can still be copied",
         {E::OpenLink, E::CopyLinkAddress}, unsafe_link, "Copy Link Address"},
        {"an image inside a link keeps its copy entries after a separator",
         {E::OpenLink, E::OpenLinkInNewWindow, E::DownloadLink, E::CopyLinkAddress, E::Separator,
          E::OpenImageInNewWindow, E::DownloadImage, E::CopyImage, E::CopyImageAddress},
         link, "Open Link in Browser | Copy Link Address | - | #7 | #8"},
        {"the page's background: only navigation was proposed, so no menu",
         {E::GoBack, E::GoForward, E::Stop, E::Reload}, none, ""},
        {"a misspelt word in a text field: guesses, spelling and editing stay",
         {E::SpellingGuess, E::SpellingGuess, E::Separator, E::IgnoreSpelling, E::LearnSpelling,
          E::Separator, E::Cut, E::Copy, E::Paste, E::Delete, E::Separator, E::SelectAll,
          E::Separator, E::InsertEmoji, E::Unknown},
         none, "#0 | #1 | - | #3 | #4 | - | #6 | #7 | #8 | #9 | - | #11 | - | #13"},
        {"separators left around dropped entries fold away",
         {E::Separator, E::GoBack, E::Separator, E::Separator, E::Copy, E::Separator, E::Reload,
          E::Separator},
         none, "#4"},
        {"an unknown entry of a newer engine goes", {E::Unknown}, none, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(arrange_page_menu(c.proposed, c.target)), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace brivane::menu
