/*
 * Answers window queries from the live GTK and GDK objects and passes a few actions on to the
 * GtkWindow. Sizes and monitor rectangles come from GTK in logical pixels and leave here
 * multiplied by a scale factor, so callers see only physical ones. Monitor lookups share one
 * conversion, and the search by point runs over the same list that callers can get. What GTK 4
 * can't tell, such as positions, is answered with an empty optional rather than a made-up value.
 */
#include "gtk_window.hpp"

namespace brivane::gtk {
namespace {

// Position and size are both multiplied by this monitor's own scale: a 1280x720 monitor at logical
// (1920, 0) with scale 2 comes out as 2560x1440 at (3840, 0). A monitor without a connector name
// gets an empty one.
platform::Monitor to_monitor(GdkMonitor* monitor) {
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    const double scale = gdk_monitor_get_scale_factor(monitor);
    platform::Monitor out;
    const char* name = gdk_monitor_get_connector(monitor);
    out.name = name ? name : "";
    // GDK reports logical pixels; the interface speaks physical ones.
    out.position = {area.x * scale, area.y * scale};
    out.size = {area.width * scale, area.height * scale};
    out.scale_factor = scale;
    return out;
}

// A window has no surface until it is realized; the empty flag set returned then makes
// is_minimized() answer false instead of reading a null surface.
GdkToplevelState toplevel_state(GtkWindow* window) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (!surface || !GDK_IS_TOPLEVEL(surface)) return GdkToplevelState{};
    return gdk_toplevel_get_state(GDK_TOPLEVEL(surface));
}

}  // namespace

GtkWindowHandle::GtkWindowHandle(std::string label, GtkWindow* window)
    : label_(std::move(label)), window_(window) {}

std::string GtkWindowHandle::title() const {
    const char* text = gtk_window_get_title(window_);
    return text ? text : "";
}

std::string GtkWindowHandle::theme() const {
    gboolean prefer_dark = FALSE;
    gchar* theme_name = nullptr;
    // g_object_get hands over a copy of the theme name, which is why it is freed below once
    // tested. Either sign is enough: the dark preference, or a name such as "Adwaita-dark"; the
    // suffix test is case-sensitive.
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark,
                 "gtk-theme-name", &theme_name, nullptr);
    const bool dark = prefer_dark || (theme_name && g_str_has_suffix(theme_name, "-dark"));
    g_free(theme_name);
    return dark ? "dark" : "light";
}

// GTK 4 does not expose where a window sits on the screen (Wayland never
// tells, and the toolkit keeps X11 the same): positions are unknown.
std::optional<platform::Position> GtkWindowHandle::inner_position() const { return std::nullopt; }
std::optional<platform::Position> GtkWindowHandle::outer_position() const { return std::nullopt; }
std::optional<platform::Position> GtkWindowHandle::cursor_position() const { return std::nullopt; }

// Measures the content child, which leaves out a title bar; a window without a child is measured
// as a whole. A child of 800x600 at scale 2 gives 1600x1200.
platform::Size GtkWindowHandle::inner_size() const {
    GtkWidget* child = gtk_window_get_child(window_);
    GtkWidget* widget = child ? child : GTK_WIDGET(window_);
    const double scale = scale_factor();
    return {gtk_widget_get_width(widget) * scale, gtk_widget_get_height(widget) * scale};
}

platform::Size GtkWindowHandle::outer_size() const {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_));
    const double scale = scale_factor();
    // Before the window is realized there is no surface to measure, so the content size stands in.
    if (!surface) return inner_size();
    return {gdk_surface_get_width(surface) * scale, gdk_surface_get_height(surface) * scale};
}

double GtkWindowHandle::scale_factor() const {
    return gtk_widget_get_scale_factor(GTK_WIDGET(window_));
}

std::optional<platform::Monitor> GtkWindowHandle::current_monitor() const {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_));
    if (!surface) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_monitor_at_surface(gdk_surface_get_display(surface), surface);
    if (!monitor) return std::nullopt;
    return to_monitor(monitor);
}

// GTK 4 has no notion of a primary monitor.
std::optional<platform::Monitor> GtkWindowHandle::primary_monitor() const { return std::nullopt; }

std::vector<platform::Monitor> GtkWindowHandle::available_monitors() const {
    std::vector<platform::Monitor> out;
    GListModel* monitors = gdk_display_get_monitors(gtk_widget_get_display(GTK_WIDGET(window_)));
    const guint count = g_list_model_get_n_items(monitors);
    for (guint i = 0; i < count; ++i) {
        auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, i));
        out.push_back(to_monitor(monitor));
        // The list model returned a new reference to this item; it is dropped once the values are
        // copied out.
        g_object_unref(monitor);
    }
    return out;
}

std::optional<platform::Monitor> GtkWindowHandle::monitor_from_point(platform::Position point) const {
    for (const auto& m : available_monitors()) {
        // Left and top edges belong to a monitor, right and bottom ones don't: with two 1920-wide
        // monitors side by side at scale 1, x = 1920 falls on the second only.
        if (point.x >= m.position.x && point.y >= m.position.y &&
            point.x < m.position.x + m.size.width && point.y < m.position.y + m.size.height) {
            return m;
        }
    }
    return std::nullopt;
}

bool GtkWindowHandle::is_focused() const { return gtk_window_is_active(window_); }
bool GtkWindowHandle::is_maximized() const { return gtk_window_is_maximized(window_); }
bool GtkWindowHandle::is_minimized() const {
    return (toplevel_state(window_) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
}
bool GtkWindowHandle::is_fullscreen() const { return gtk_window_is_fullscreen(window_); }
bool GtkWindowHandle::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }
bool GtkWindowHandle::is_decorated() const { return gtk_window_get_decorated(window_); }
bool GtkWindowHandle::is_enabled() const { return gtk_widget_get_sensitive(GTK_WIDGET(window_)); }
bool GtkWindowHandle::is_resizable() const { return gtk_window_get_resizable(window_); }
bool GtkWindowHandle::is_closable() const { return gtk_window_get_deletable(window_); }

// Maximizing is a request to the window manager, so is_maximized() need not have changed when this
// returns.
void GtkWindowHandle::toggle_maximize() {
    if (gtk_window_is_maximized(window_)) {
        gtk_window_unmaximize(window_);
    } else {
        gtk_window_maximize(window_);
    }
}

// Moving a window needs the pointer event that started the drag, which a page
// call does not carry; the permissions grant this command to no page anyway.
Result<void> GtkWindowHandle::start_dragging() {
    return fail("start dragging is not available on this platform");
}

// The same path as the title bar's close button: a close request, which ends
// the application when it is the last window.
void GtkWindowHandle::close() { gtk_window_close(window_); }

}  // namespace brivane::gtk
