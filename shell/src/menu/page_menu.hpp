// The page's context menu: which of the engine's proposed entries stay in a
// desktop window, and the link entries the program adds of its own.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace brivane::menu {

// What an entry the engine proposes does, in the program's words. A backend
// names each of its engine's entries with one of these; an entry it cannot
// name is `Unknown`.
enum class PageEntry {
    // Links, images, media and frames
    OpenLink, OpenLinkInNewWindow, DownloadLink, CopyLinkAddress,
    OpenImageInNewWindow, DownloadImage, CopyImage, CopyImageAddress,
    OpenMediaInNewWindow, DownloadMedia, CopyMediaAddress, MediaControl,
    OpenFrameInNewWindow,
    // The page's history and loading
    GoBack, GoForward, Stop, Reload,
    // Editing
    Undo, Redo, Cut, Copy, Paste, PasteAsPlainText, Delete, SelectAll,
    InputMethods, Unicode, InsertEmoji, FontMenu, TextStyle,
    // Spelling
    SpellingGuess, NoGuessesFound, IgnoreSpelling, LearnSpelling, IgnoreGrammar,
    // Developer tools, offered only while they are switched on
    InspectElement,
    Separator,
    Unknown,
};

// Whether a proposed entry stays. Entries that open another window, download
// to disk or navigate the window go: the window shows the service and nothing
// else, links leave through the system's browser, and downloads are not this
// menu's business. Editing, spelling, copying and media entries stay. An entry
// the backend cannot name goes too: a new engine's entry is not trusted to be
// harmless.
bool keeps(PageEntry entry);

// The program's own entries on a link.
enum class OwnEntry { OpenLinkInBrowser, CopyLinkAddress };

std::string_view label(OwnEntry entry);  // "Open Link in Browser", "Copy Link Address"

// What the pointer is on.
struct PageMenuTarget {
    bool link = false;                    // on a link with an address
    bool link_opens_in_browser = false;   // that address may go to the system's browser
};

// One entry of the menu as shown: a proposed entry (by its index in the
// proposal), an own entry, or a separator.
struct PageMenuSlot {
    std::optional<std::size_t> proposed;
    std::optional<OwnEntry> own;
    bool separator() const { return !proposed && !own; }
    bool operator==(const PageMenuSlot&) const = default;
};

// The menu to show for `proposed` on `target`: on a link, "Open Link in
// Browser" (only when the address may leave for the browser) and "Copy Link
// Address" first, then the kept proposed entries in their order. The engine's
// own copy of the link address gives way to the program's. Separators never
// lead, trail or double. An empty result means: show no menu.
std::vector<PageMenuSlot> arrange_page_menu(std::span<const PageEntry> proposed,
                                            const PageMenuTarget& target);

}  // namespace brivane::menu
