// What the backend does around the engine's own processes: tells the core
// when the process behind a page ends and loads what the core answers, gives
// web processes a memory limit sized from the machine, and sets the engine's
// environment before it starts.
#pragma once

#include <memory>

#include <webkit/webkit.h>

#include "gtk_webview.hpp"
#include "platform/platform.hpp"

namespace brivane::gtk {

class GtkBackend;

// Connects the webview's web-process-terminated signal to
// Hooks::on_web_process_ended; `hooks` belongs to the backend and outlives
// every webview.
void watch_web_process(const std::shared_ptr<GtkWebViewHandle>& view, const platform::Hooks& hooks);

// The one web context of the program's webviews: the engine's default one
// cannot be given memory-pressure settings, which are fixed when a context
// is made. Main thread.
WebKitWebContext* program_web_context();

// Before anything of the engine exists: the renderer choice and what a full
// profile disk needs, both decided by the core; the person's own settings of
// these variables are kept. Writes one line on standard error when a profile
// folder cannot take writes.
void prepare_engine_environment(const GtkBackend& backend);

}  // namespace brivane::gtk
