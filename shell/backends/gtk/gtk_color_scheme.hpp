// Reads what the desktop says about light and dark (the settings portal,
// GNOME's key, the toolkit's theme) and has the toolkit follow the core's
// choice (look/color_scheme), so the menu bar, the window's colour and the
// pages' `prefers-color-scheme` agree.
#pragma once

#include "look/color_scheme.hpp"

namespace brivane::gtk {

// The scheme for this run, read once after the toolkit has started; the
// first call also turns the toolkit's dark variant on when the choice is
// dark (the engine then gives the pages dark too). Main thread.
look::ColorScheme desktop_color_scheme();

}  // namespace brivane::gtk
