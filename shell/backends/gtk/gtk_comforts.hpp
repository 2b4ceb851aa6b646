// What a desktop app offers around the page while a person writes: the
// reworked context menu, find in page and spell-checking. (Print and Find
// are reached through the menu bar: gtk_menu.)
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "platform/platform.hpp"

namespace brivane::gtk {

// For a webview just made `window`'s child. `hooks` belongs to the backend.
void add_writing_comforts(GtkWindow* window, WebKitWebView* view, const platform::Hooks& hooks);

}  // namespace brivane::gtk
