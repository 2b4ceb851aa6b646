// The page area on WebView2: the environment and controller of one window,
// the document-start scripts guarded to the top document, the page-to-shell
// channel on WebMessageReceived, the local origin served through a web
// resource filter, the page-load notifications, permissions, downloads,
// the page's context menu, pop-up child windows and the recovery after the
// engine's process failed. Every decision is the core's; this file only
// carries it out.
#pragma once

#include <string>

namespace brivane::win {

class WinBackend;
class WinWindow;
class WinWebView;

// Whether a WebView2 runtime is installed (the loader beside the program
// finds one).
bool webview2_runtime_available();

// Starts the engine for the window's page area and loads `url` once it is
// ready. False when no runtime is installed: nothing was started.
bool start_webview2(WinBackend& backend, WinWindow& window, WinWebView& view, const std::string& url);

// The find bar and the print dialog of the window's page.
void webview2_find(WinBackend& backend, WinWindow& window);
void webview2_print(WinBackend& backend, WinWindow& window);

}  // namespace brivane::win
