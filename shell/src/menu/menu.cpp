/*
 * Describes the application's menu as plain data and turns a chosen own item into a script for the
 * page. The static list in items() is the single source: application_menu copies its entries into
 * the tree by identifier, and dispatch_script accepts only identifiers found there. Predefined
 * entries carry just an enum value, which predefined_id turns into the name for their event.
 * mnemonic_label stands apart and only rewrites label text.
 */
#include "menu/menu.hpp"

#include <algorithm>
#include <array>

#include "util/json_text.hpp"

namespace brivane::menu {
namespace {

// The last field is a filler here: predefined has a meaning only when kind is Predefined, so
// readers must look at kind first.
Item command(std::string id, std::string label, std::string accelerator = {}) {
    return Item{Item::Kind::Command, std::move(id), std::move(label), std::move(accelerator),
                Predefined::About};
}

const std::array<Item, 11>& items() {
    // Built on the first call and kept until the program ends, so the span from own_items and the
    // references from own stay valid.
    static const std::array<Item, 11> kItems = {
        command("new-chat", "New Chat", "CmdOrCtrl+N"),
        command("search", "Search Conversations", "CmdOrCtrl+K"),
        command("settings", "Settings...", "CmdOrCtrl+,"),
        command("toggle-sidebar", "Toggle Sidebar", "CmdOrCtrl+\\"),
        command("reload", "Reload Brivane", "CmdOrCtrl+R"),
        command("actual-size", "Actual Size", "CmdOrCtrl+0"),
        command("zoom-in", "Zoom In", "CmdOrCtrl+="),
        command("zoom-out", "Zoom Out", "CmdOrCtrl+-"),
        command("help", "Brivane Help"),
        command("privacy", "Privacy"),
        command("status", "Service Status"),
    };
    return kItems;
}

// The result refers into the static list; application_menu copies from it, so changing a returned
// menu bar leaves the list as it was.
const Item& own(std::string_view id) {
    const auto& all = items();
    // The identifiers are fixed above; a miss is a programming error caught by
    // the menu tests, never a run-time condition.
    return *std::find_if(all.begin(), all.end(), [&](const Item& i) { return i.id == id; });
}

Item predefined(Predefined p) {
    Item item;
    item.kind = Item::Kind::Predefined;
    item.predefined = p;
    return item;
}

Item separator() {
    Item item;
    item.kind = Item::Kind::Separator;
    return item;
}

}  // namespace

std::span<const Item> own_items() { return items(); }

std::string_view predefined_id(Predefined entry) {
    // There is no default label, so a compiler that checks enum switches can report an entry added
    // without an identifier. The return below serves values outside the enum.
    switch (entry) {
        case Predefined::About: return "about";
        case Predefined::Services: return "services";
        case Predefined::Hide: return "hide";
        case Predefined::HideOthers: return "hide-others";
        case Predefined::Quit: return "quit";
        case Predefined::CloseWindow: return "close-window";
        case Predefined::Minimize: return "minimize";
        case Predefined::Undo: return "undo";
        case Predefined::Redo: return "redo";
        case Predefined::Cut: return "cut";
        case Predefined::Copy: return "copy";
        case Predefined::Paste: return "paste";
        case Predefined::SelectAll: return "select-all";
        case Predefined::FullScreen: return "full-screen";
        case Predefined::Find: return "find";
        case Predefined::Print: return "print";
    }
    return "";
}

MenuBar application_menu() {
    using P = Predefined;
    MenuBar bar;
    // CloseWindow stands in both "File" and "Window", so code that looks an entry up in the tree
    // must expect it twice.
    bar.submenus = {
        {"Brivane",
         {predefined(P::About), separator(), own("settings"), separator(), predefined(P::Services),
          separator(), predefined(P::Hide), predefined(P::HideOthers), separator(),
          predefined(P::Quit)}},
        {"File",
         {own("new-chat"), separator(), predefined(P::Print), separator(),
          predefined(P::CloseWindow)}},
        {"Edit",
         {predefined(P::Undo), predefined(P::Redo), separator(), predefined(P::Cut),
          predefined(P::Copy), predefined(P::Paste), predefined(P::SelectAll), separator(),
          predefined(P::Find)}},
        {"View",
         {own("search"), own("toggle-sidebar"), separator(), own("reload"), separator(),
          own("actual-size"), own("zoom-in"), own("zoom-out"), separator(),
          predefined(P::FullScreen)}},
        {"Window", {predefined(P::Minimize), predefined(P::CloseWindow)}},
        {"Help", {own("help"), own("privacy"), own("status")}},
    };
    return bar;
}

std::optional<std::string> dispatch_script(std::string_view item_id) {
    const auto& all = items();
    // This exact match is the gate for the script: text that is not one of the fixed identifiers
    // never reaches the string built below.
    const bool known = std::any_of(all.begin(), all.end(),
                                   [&](const Item& i) { return i.id == item_id; });
    if (!known) return std::nullopt;
    return "window.dispatchEvent(new CustomEvent('brivane:native-menu', { detail: " +
           json_string(item_id) + " }));";
}

std::string mnemonic_label(std::string_view label) {
    std::string out;
    bool marked = false;
    for (std::size_t i = 0; i < label.size(); ++i) {
        const char c = label[i];
        // An ampersand that ends the label has nothing to mark and is copied as it is.
        if (c == '&' && i + 1 < label.size()) {
            if (label[i + 1] == '&') {
                out += '&';
            } else if (!marked) {
                out += '_';
                // The marked character may itself be an underscore, which still has to be doubled:
                // "&_" becomes "___", one marker and one literal underscore.
                out += label[i + 1] == '_' ? "__" : std::string(1, label[i + 1]);
                marked = true;
            } else {
                // Only the first marker counts; later ones lose their ampersand, so "&A&B" becomes
                // "_AB".
                out += label[i + 1] == '_' ? "__" : std::string(1, label[i + 1]);
            }
            // Steps over the character after the ampersand, which has been written already.
            ++i;
            continue;
        }
        if (c == '_') out += "__";
        else out += c;
    }
    // A label that begins with a literal underscore now starts with "__" and gets no marker, since
    // a third underscore in front would change how the run is read. An empty label stays empty.
    if (!marked && !out.empty() && out.front() != '_') out.insert(out.begin(), '_');
    return out;
}

}  // namespace brivane::menu
