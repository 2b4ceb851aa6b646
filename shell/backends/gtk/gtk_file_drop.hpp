// Files dropped from the desktop onto a service page. The engine gives the
// page's drop event no File for them (only their address, hidden from the
// page), so the program takes such a drop itself, reads the files through the
// core's bounded reader off the main thread and hands them to the page's own
// drop handlers (file_drop.js). Every other drag stays the engine's: drags
// that start in this program (text, links and images moved within the page),
// drags without a local file and drags over pages the core refuses.
#pragma once

#include <webkit/webkit.h>

#include "platform/page_needs.hpp"

namespace brivane::gtk {

// For a view of one of the program's windows; `hooks` is copied.
void attach_file_drop(WebKitWebView* view, const platform::PageNeedsHooks& hooks);

}  // namespace brivane::gtk
