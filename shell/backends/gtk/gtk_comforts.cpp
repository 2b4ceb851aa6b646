/*
 * Sets up spell checking on the view's web context, then gives the view its menu and find bar.
 */
#include "gtk_comforts.hpp"

#include "gtk_find_bar.hpp"
#include "gtk_page_menu.hpp"
#include "gtk_spelling.hpp"

namespace brivane::gtk {

void add_writing_comforts(GtkWindow* window, WebKitWebView* view, const platform::Hooks& hooks) {
    enable_spell_checking(webkit_web_view_get_context(view));
    attach_page_menu(view, hooks);
    add_find_bar(window, view);
}

}  // namespace brivane::gtk
