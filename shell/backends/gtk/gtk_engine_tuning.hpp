// Carries out the core's engine tuning (engine/engine_tuning): which
// toolkit renderer to use, and when a view may move to a new web process.
#pragma once

#include <string>

#include <webkit/webkit.h>

namespace brivane::gtk {

// Before GTK starts: the toolkit renderer the core picks for the machine.
// A variable the person set is never replaced.
void prepare_toolkit_renderer();

// From each commit of `view` on, process swaps on cross-site navigation
// are on or off as the core decides for the committed address (off while
// one of the program's own pages at `local_origin` is shown). Main thread.
void tune_process_swaps(WebKitWebView* view, std::string local_origin);

}  // namespace brivane::gtk
