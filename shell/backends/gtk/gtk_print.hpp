// Printing the page through the engine's print operation and the system's
// print dialog.
#pragma once

#include <webkit/webkit.h>

namespace brivane::gtk {

// Opens the print dialog for `view`'s page once the current event is done.
// The dialog starts from the choices of the last print from this webview.
void print_page(WebKitWebView* view);

}  // namespace brivane::gtk
