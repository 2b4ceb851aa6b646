#include "gtk_comforts.hpp"

#include "gtk_page_menu.hpp"

namespace brivane::gtk {

void add_writing_comforts(GtkWindow*, WebKitWebView* view, const platform::Hooks& hooks) {
    attach_page_menu(view, hooks);
}

}  // namespace brivane::gtk
