// The page's context menu on GTK: the engine proposes, the core's page-menu
// rule (menu/page_menu.hpp) decides what stays, this carries it out.
#pragma once

#include <webkit/webkit.h>

#include "platform/platform.hpp"

namespace brivane::gtk {

// Reworks every context menu of `view` before it shows. `hooks` belongs to the
// backend and outlives the view; its link hooks may be empty (then "Open Link
// in Browser" is never offered).
void attach_page_menu(WebKitWebView* view, const platform::Hooks& hooks);

}  // namespace brivane::gtk
