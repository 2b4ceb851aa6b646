#include "gtk_desktop_app.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

namespace brivane::gtk {
namespace {

struct PageArea {
    GtkWidget* page;
    int min_width;
    int min_height;
};

// Runs on each frame until the first layout has given the page its size;
// from then on the page asks only for its minimum. A shown window keeps its
// size when its request shrinks, as after a resize by the user.
gboolean relax_to_minimum(GtkWidget*, GdkFrameClock*, gpointer data) {
    auto* area = static_cast<PageArea*>(data);
    if (gtk_widget_get_width(area->page) <= 0) return G_SOURCE_CONTINUE;
    gtk_widget_set_size_request(area->page, area->min_width, area->min_height);
    return G_SOURCE_REMOVE;
}

}  // namespace

void name_program(const std::string& application_id) { g_set_prgname(application_id.c_str()); }

void name_display(const std::string& application_id) {
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    // X11 takes the class from the display (on Wayland the window's app id is
    // the GtkApplication's identifier already).
    if (display && GDK_IS_X11_DISPLAY(display)) {
        gdk_x11_display_set_program_class(display, application_id.c_str());
    }
#endif
    gtk_window_set_default_icon_name(application_id.c_str());
}

void size_by_page_area(GtkWindow* window, GtkWidget* page, const WindowSettings& settings) {
    // The settings speak of the page area (the window's inner size); the menu
    // bar and any title bar the toolkit draws come on top of it.
    gtk_widget_set_size_request(page, static_cast<int>(settings.width), static_cast<int>(settings.height));
    auto* area = new PageArea{page, static_cast<int>(settings.min_width), static_cast<int>(settings.min_height)};
    gtk_widget_add_tick_callback(GTK_WIDGET(window), relax_to_minimum, area,
                                 [](gpointer data) { delete static_cast<PageArea*>(data); });
}

void release_application_name(GApplication* app) {
    if (!g_application_get_is_registered(app) || g_application_get_is_remote(app)) return;
    GDBusConnection* bus = g_application_get_dbus_connection(app);
    const char* name = g_application_get_application_id(app);
    if (!bus || !name) return;
    // A synchronous call: once the bus answers, the name is free, so whoever
    // asks for it after this returns gets it.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
}

}  // namespace brivane::gtk
