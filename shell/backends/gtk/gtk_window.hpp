// The platform window over one GtkWindow: read-only queries and the few
// actions the command surface may ask for. Main thread only.
#pragma once

#include <string>

#include <gtk/gtk.h>

#include "platform/platform.hpp"

namespace brivane::gtk {

// Answers the shell's questions about one window and passes on its actions, holding nothing but a
// label and a borrowed GtkWindow pointer. What GTK can report is read at each call rather than
// cached, so no signal has to keep this object up to date. The label is fixed at construction and
// separate from the title, which the window itself holds.
class GtkWindowHandle final : public platform::Window {
public:
    GtkWindowHandle(std::string label, GtkWindow* window);

    const std::string& label() const override { return label_; }
    std::string title() const override;
    std::string theme() const override;
    std::optional<platform::Position> inner_position() const override;
    std::optional<platform::Position> outer_position() const override;
    platform::Size inner_size() const override;
    platform::Size outer_size() const override;
    double scale_factor() const override;
    std::optional<platform::Monitor> current_monitor() const override;
    std::optional<platform::Monitor> primary_monitor() const override;
    std::vector<platform::Monitor> available_monitors() const override;
    std::optional<platform::Monitor> monitor_from_point(platform::Position) const override;
    std::optional<platform::Position> cursor_position() const override;
    bool is_focused() const override;
    bool is_maximized() const override;
    bool is_minimized() const override;
    bool is_fullscreen() const override;
    bool is_visible() const override;
    bool is_decorated() const override;
    bool is_enabled() const override;
    bool is_resizable() const override;
    // This answer and the next are constants and don't depend on the window's state.
    bool is_maximizable() const override { return true; }
    bool is_minimizable() const override { return true; }
    bool is_closable() const override;
    // GTK 4 dropped the keep-above request of GTK 3, so there is no such state to read.
    bool is_always_on_top() const override { return false; }

    void toggle_maximize() override;
    Result<void> start_dragging() override;
    void close() override;

    // Borrowed: the caller gets no reference of its own.
    GtkWindow* gtk_window() const { return window_; }

private:
    std::string label_;
    GtkWindow* window_;  // owned by GTK; this handle dies with it
};

}  // namespace brivane::gtk
