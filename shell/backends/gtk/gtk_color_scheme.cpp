/*
 * Collects the desktop's light and dark signals into one DesktopAppearance, lets
 * look::color_scheme_for choose, and writes a dark choice back to GtkSettings. The portal is asked
 * first, and GNOME's key is read only when the portal gives no number. The outcome is kept for the
 * whole process, so later changes on the desktop do not alter it.
 */
#include "gtk_color_scheme.hpp"

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace brivane::gtk {
namespace {

// A missing portal answers at once (no such name); a stuck one costs the
// start at most this long.
constexpr int kPortalTimeoutMs = 800;

std::optional<std::uint32_t> portal_color_scheme() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return std::nullopt;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
        "Read", g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, kPortalTimeoutMs, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return std::nullopt;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    // Older portals wrap the value in one more variant.
    while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        // Each turn takes a new reference to the inner value before dropping the outer one. A
        // reply of (<<uint32 1>>) needs one turn to reach the number, (<uint32 1>) none.
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    std::optional<std::uint32_t> out;
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) out = g_variant_get_uint32(value);
    if (value) g_variant_unref(value);
    return out;
}

std::optional<std::string> gnome_color_scheme() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return std::nullopt;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (!schema) return std::nullopt;
    std::optional<std::string> out;
    // GSettings aborts the program on a missing schema or key, so both are looked up before the
    // read.
    if (g_settings_schema_has_key(schema, "color-scheme")) {
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        gchar* value = g_settings_get_string(settings, "color-scheme");
        out = value ? value : "";
        g_free(value);
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return out;
}

look::ColorScheme read_and_apply() {
    look::DesktopAppearance desktop;
    GtkSettings* settings = gtk_settings_get_default();
    gboolean prefer_dark = FALSE;
    gchar* theme = nullptr;
    if (settings) g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme, nullptr);
    desktop.prefer_dark_theme = prefer_dark;
    const char* forced = g_getenv("GTK_THEME");
    // A non-empty GTK_THEME wins over the setting: with Adwaita:dark there and Adwaita in
    // GtkSettings, the core sees Adwaita:dark.
    desktop.theme = forced && *forced ? forced : (theme ? theme : "");
    g_free(theme);
    desktop.portal = portal_color_scheme();
    if (!desktop.portal) desktop.gnome = gnome_color_scheme();
    const look::ColorScheme scheme = look::color_scheme_for(desktop);
    if (scheme == look::ColorScheme::Dark && settings && !prefer_dark) {
        g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
    }
    return scheme;
}

}  // namespace

look::ColorScheme desktop_color_scheme() {
    // Without a default display there is no GtkSettings to read, and a first call made that early
    // would fix its answer for the run.
    static const look::ColorScheme scheme = read_and_apply();
    return scheme;
}

}  // namespace brivane::gtk
