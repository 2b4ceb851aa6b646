/*
 * Gives a window's webview its page menu and its find bar in one call.
 */
#include "gtk_comforts.hpp"

#include "gtk_find_bar.hpp"
#include "gtk_page_menu.hpp"

namespace brivane::gtk {

void add_writing_comforts(GtkWindow* window, WebKitWebView* view, const platform::Hooks& hooks) {
    attach_page_menu(view, hooks);
    add_find_bar(window, view);
}

}  // namespace brivane::gtk
