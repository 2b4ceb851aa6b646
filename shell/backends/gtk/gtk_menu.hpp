// The native menu bar on GTK 4: builds the core's menu model as a GMenu with
// actions, shows it in the application's windows and binds its accelerators.
#pragma once

#include <functional>
#include <string>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "menu/menu_model.hpp"
#include "util/result.hpp"

namespace brivane::gtk {

struct MenuHooks {
    // Every chosen entry, from the menu or its accelerator: the own item's
    // identifier or the predefined entry's ("copy"). Runs before the entry's
    // native effect.
    std::function<void(const std::string& item_id)> on_event;
    // The webview of a window, the target of Undo, Redo, Cut, Copy, Paste and
    // Select All; nullptr when the window has none.
    std::function<WebKitWebView*(GtkWindow*)> webview_of;
    // Quit: ends the event loop the way closing the last window does.
    std::function<void()> quit;
};

// Sets `bar` as the application's menu bar and attaches its actions and key
// bindings to every GtkApplicationWindow `app` has now. Fails, installing
// nothing, when an accelerator cannot be expressed on this platform.
//
// Key presses go to the page first: a bound key reaches the menu only when the
// webview did not handle it (WebKit hands unhandled keys back to the window,
// where the menu's bindings listen in the bubble phase), or when the key was
// pressed outside the webview. So a key that both the page and the menu know
// acts once. The menu shows each accelerator all the same.
Result<void> install_menu_bar(GtkApplication* app, const menu::MenuBar& bar, MenuHooks hooks);

}  // namespace brivane::gtk
