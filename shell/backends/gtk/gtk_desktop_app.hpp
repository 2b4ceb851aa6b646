// What makes the program one desktop application: the name the desktop knows
// it by (window class, icon), the page area's size, and the application's name
// on the session bus that keeps it to one instance per user.
#pragma once

#include <string>

#include <gtk/gtk.h>

#include "settings/settings.hpp"

namespace brivane::gtk {

// Before the display opens: the program's name becomes the application
// identifier, so the window's class matches the launcher entry's
// StartupWMClass and docks group the window with its entry.
void name_program(const std::string& application_id);

// Once the display is open: the window class and the default window icon (the
// icon theme's entry named after the identifier; the program carries it as a
// resource too, see packaging/).
void name_display(const std::string& application_id);

// Sizes `window` so that `page`, the widget below the menu bar, opens at the
// settings' width x height and can never be made smaller than their minimum.
// Call before the window is shown, with the menu bar in place: the window's
// first size is its natural size around that page; from its first frame on
// the page asks only for the minimum, and the window keeps its size.
void size_by_page_area(GtkWindow* window, GtkWidget* page, const WindowSettings& settings);

// Lets the application's bus name go, and waits until the bus has done so, so
// that a new instance started next becomes the primary one instead of handing
// its start to this one. Nothing happens when this instance holds no name.
void release_application_name(GApplication* app);

}  // namespace brivane::gtk
