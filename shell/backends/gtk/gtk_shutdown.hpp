// The web engine's part of ending the program: the pages hand over what they
// still had for the engine, then the pages and the network session close.
#pragma once

#include <chrono>
#include <vector>

#include <webkit/webkit.h>

namespace brivane::gtk {

// A round trip through each page's process (a script in a world of the
// shell's own, which the page cannot see): once it answers, everything the
// page did before it (a cookie set a moment before Restart now, a storage
// write) has been handed to the engine's network process. Runs the main
// context meanwhile; returns when all have answered or `limit` has passed.
// Main thread only.
void settle_pages(const std::vector<WebKitWebView*>& views, std::chrono::milliseconds limit);

}  // namespace brivane::gtk
