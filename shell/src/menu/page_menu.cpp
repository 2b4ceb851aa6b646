/*
 * Decides what the page's context menu shows, without touching a toolkit. arrange_page_menu puts
 * the program's link entries first, then walks the engine's proposal and asks keeps about each
 * entry that is neither a separator nor a replaced link copy. Kept entries are returned as indexes
 * into the proposal, so a caller needs that same proposal, in the same order, to resolve them.
 * Nothing is remembered between calls.
 */
#include "menu/page_menu.hpp"

namespace brivane::menu {

bool keeps(PageEntry entry) {
    // Every enumerator is listed and there is no default, so a compiler that checks enum switches
    // can report a new one until someone decides about it.
    switch (entry) {
        case PageEntry::OpenLink:
        case PageEntry::OpenLinkInNewWindow:
        case PageEntry::DownloadLink:
        case PageEntry::OpenImageInNewWindow:
        case PageEntry::DownloadImage:
        case PageEntry::OpenMediaInNewWindow:
        case PageEntry::DownloadMedia:
        case PageEntry::OpenFrameInNewWindow:
        case PageEntry::GoBack:
        case PageEntry::GoForward:
        case PageEntry::Stop:
        case PageEntry::Reload:
        case PageEntry::Unknown:
            return false;
        case PageEntry::CopyLinkAddress:
        case PageEntry::CopyImage:
        case PageEntry::CopyImageAddress:
        case PageEntry::CopyMediaAddress:
        case PageEntry::MediaControl:
        case PageEntry::Undo:
        case PageEntry::Redo:
        case PageEntry::Cut:
        case PageEntry::Copy:
        case PageEntry::Paste:
        case PageEntry::PasteAsPlainText:
        case PageEntry::Delete:
        case PageEntry::SelectAll:
        case PageEntry::InputMethods:
        case PageEntry::Unicode:
        case PageEntry::InsertEmoji:
        case PageEntry::FontMenu:
        case PageEntry::TextStyle:
        case PageEntry::SpellingGuess:
        case PageEntry::NoGuessesFound:
        case PageEntry::IgnoreSpelling:
        case PageEntry::LearnSpelling:
        case PageEntry::IgnoreGrammar:
        case PageEntry::InspectElement:
        case PageEntry::Separator:
            return true;
    }
    return false;
}

std::string_view label(OwnEntry entry) {
    switch (entry) {
        case OwnEntry::OpenLinkInBrowser: return "Open Link in Browser";
        case OwnEntry::CopyLinkAddress: return "Copy Link Address";
    }
    return "";
}

std::vector<PageMenuSlot> arrange_page_menu(std::span<const PageEntry> proposed,
                                            const PageMenuTarget& target) {
    std::vector<PageMenuSlot> out;
    auto add_separator = [&out] {
        // Adding a separator only after a real entry prevents leading and double ones, also where
        // dropped entries leave two side by side: Copy, Separator, Reload, Separator, Paste
        // becomes Copy, Separator, Paste.
        if (!out.empty() && !out.back().separator()) out.push_back(PageMenuSlot{});
    };
    if (target.link) {
        if (target.link_opens_in_browser) out.push_back({std::nullopt, OwnEntry::OpenLinkInBrowser});
        out.push_back({std::nullopt, OwnEntry::CopyLinkAddress});
        add_separator();
    }
    for (std::size_t i = 0; i < proposed.size(); ++i) {
        const PageEntry entry = proposed[i];
        if (entry == PageEntry::Separator) {
            add_separator();
            continue;
        }
        // On a link the program's own copy stands in for the engine's.
        if (entry == PageEntry::CopyLinkAddress && target.link) continue;
        // i counts positions in the proposal, dropped entries and separators included, not
        // positions in the result.
        if (keeps(entry)) out.push_back({i, std::nullopt});
    }
    // One pop is enough, as separators never double. It also removes the one after the link
    // entries when nothing else was kept.
    if (!out.empty() && out.back().separator()) out.pop_back();
    return out;
}

}  // namespace brivane::menu
