/*
 * Brings the desktop's various signals down to one ColorScheme, from which the scheme's name and
 * the window's colour follow. Where several signals exist, the first that decides wins.
 */
#include "look/color_scheme.hpp"

namespace brivane::look {

bool theme_is_dark(std::string_view theme) {
    for (std::string_view suffix : {std::string_view("-dark"), std::string_view(":dark")}) {
        if (theme.size() < suffix.size()) continue;
        const std::string_view end = theme.substr(theme.size() - suffix.size());
        bool same = true;
        for (std::size_t i = 0; i < suffix.size(); ++i) {
            // Lowers ASCII letters only, whatever the locale: the end of "Yaru-Dark" is compared
            // as "-dark".
            const char c = end[i] >= 'A' && end[i] <= 'Z' ? static_cast<char>(end[i] - 'A' + 'a') : end[i];
            same = same && c == suffix[i];
        }
        if (same) return true;
    }
    return false;
}

ColorScheme color_scheme_for(const DesktopAppearance& desktop) {
    if (desktop.prefer_dark_theme || theme_is_dark(desktop.theme)) return ColorScheme::Dark;
    // Any answer from the portal settles it: with 0, no preference, the result is light even if
    // GNOME's key says "prefer-dark".
    if (desktop.portal) return *desktop.portal == 1 ? ColorScheme::Dark : ColorScheme::Light;
    if (desktop.gnome && *desktop.gnome == "prefer-dark") return ColorScheme::Dark;
    return ColorScheme::Light;
}

ColorScheme windows_color_scheme(std::optional<std::uint32_t> apps_use_light_theme) {
    // An empty optional never equals 0, so a missing value gives light.
    return apps_use_light_theme == 0u ? ColorScheme::Dark : ColorScheme::Light;
}

std::string_view scheme_name(ColorScheme scheme) { return scheme == ColorScheme::Dark ? "dark" : "light"; }

Rgba window_colour(ColorScheme scheme, const Rgba& light) {
    // The launcher's canvas in dark (#1b1b18), so its first dark frame
    // follows the window's colour without a flash.
    if (scheme == ColorScheme::Dark) return {27, 27, 24, 255};
    return light;
}

}  // namespace brivane::look
