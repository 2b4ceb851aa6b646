// Find in page: a GTK search bar above the webview (previous, next, match
// count; Escape closes) driving the engine's find controller.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace brivane::gtk {

// Puts a hidden find bar above `view`, which must be `window`'s child.
void add_find_bar(GtkWindow* window, WebKitWebView* view);

// Shows the find bar of `view` (a webview given add_find_bar) with its entry
// focused and its text selected, so typing replaces the last search.
void show_find_bar(WebKitWebView* view);

}  // namespace brivane::gtk
