// Light or dark: what the program's own surfaces (the window's colour before
// a page paints, the menu bar, its native screens) follow, chosen from what
// the desktop says, so that they match what the pages get as
// `prefers-color-scheme`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.hpp"

namespace brivane::look {

enum class ColorScheme { Light, Dark };

// What the desktop says about light and dark.
struct DesktopAppearance {
    // The settings portal's org.freedesktop.appearance color-scheme: 0 no
    // preference, 1 prefer dark, 2 prefer light; nullopt when no portal
    // answered.
    std::optional<std::uint32_t> portal;
    // GNOME's org.gnome.desktop.interface color-scheme key ("default",
    // "prefer-dark", "prefer-light"); nullopt where the desktop has no such key.
    std::optional<std::string> gnome;
    // The toolkit's theme name (its GTK_THEME or its setting, "Adwaita-dark",
    // "Adwaita:dark") and whether its prefer-dark setting is on.
    std::string theme;
    bool prefer_dark_theme = false;
};

// Whether a toolkit theme name names a dark theme ("Adwaita-dark",
// "Adwaita:dark", "Yaru-Dark").
bool theme_is_dark(std::string_view theme);

// Dark when the toolkit's theme is dark (the engine gives the pages dark
// then, whatever else is said), else as the portal says when one answered,
// else as GNOME's key says; light otherwise.
ColorScheme color_scheme_for(const DesktopAppearance& desktop);

// On Windows: the person's app mode, the registry's AppsUseLightTheme value
// (0 dark, anything else light); light when it is missing (before that
// setting existed, everything was light).
ColorScheme windows_color_scheme(std::optional<std::uint32_t> apps_use_light_theme);

// "light" or "dark", as a window reports its theme.
std::string_view scheme_name(ColorScheme scheme);

// The window's colour for a scheme: `light` (the window's setting) in light,
// the launcher's dark canvas in dark.
Rgba window_colour(ColorScheme scheme, const Rgba& light);

}  // namespace brivane::look
