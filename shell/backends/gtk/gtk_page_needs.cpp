#include "gtk_page_needs.hpp"

#include <algorithm>

#include "gtk_file_drop.hpp"

namespace brivane::gtk {
namespace {

constexpr const char* kPopupMark = "brivane-popup";

}  // namespace

GtkPageNeeds::GtkPageNeeds(GtkApplication* app, OpenWithSystem open_with_system)
    : app_(app), open_with_system_(std::move(open_with_system)) {
    install_actions();
}

GtkPageNeeds::~GtkPageNeeds() {
    // The web context and the sessions outlive this object; the views may too
    // while the program winds down: nothing of theirs may call back here.
    for (auto& [object, handler] : global_handlers_) {
        g_signal_handler_disconnect(object, handler);
        g_object_unref(object);
    }
    for (WebKitWebView* view : views_) {
        g_signal_handlers_disconnect_by_data(view, this);
        g_object_weak_unref(G_OBJECT(view), on_view_gone, this);
    }
    views_.clear();
    // Open questions are answered "no" as their dialogs go.
    while (!questions_.empty()) answer(questions_.back().get(), false, false);
    while (!notifications_.empty()) withdraw(notifications_.begin()->first, false);
    remove_actions();
}

void GtkPageNeeds::watch_view(WebKitWebView* view) {
    // Devices are the engine's to capture only when a page may ask for them
    // at all; the answer to each request is still the core's.
    webkit_settings_set_enable_media_stream(webkit_web_view_get_settings(view), TRUE);
    watch_frames(view);
    watch(view, false);
    attach_file_drop(view, hooks_);
}

void GtkPageNeeds::watch(WebKitWebView* view, bool popup) {
    if (popup) g_object_set_data(G_OBJECT(view), kPopupMark, GINT_TO_POINTER(1));
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), this);
    g_signal_connect(view, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), this);
    watch_navigations(view);
    views_.push_back(view);
    g_object_weak_ref(G_OBJECT(view), on_view_gone, this);
}

void GtkPageNeeds::on_view_gone(gpointer data, GObject* gone) {
    auto* self = static_cast<GtkPageNeeds*>(data);
    auto* view = reinterpret_cast<WebKitWebView*>(gone);
    auto& views = self->views_;
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
    auto state = self->view_states_.find(view);
    if (state == self->view_states_.end()) return;
    // A pop-up that goes no longer holds its opener to the service.
    if (auto opener = self->view_states_.find(state->second.opener); opener != self->view_states_.end())
        --opener->second.open_popups;
    // An opener that goes first is never looked up again by its pop-ups.
    for (auto& [other, other_state] : self->view_states_)
        if (other_state.opener == view) other_state.opener = nullptr;
    self->view_states_.erase(state);
}

bool GtkPageNeeds::is_popup(WebKitWebView* view) {
    return g_object_get_data(G_OBJECT(view), kPopupMark) != nullptr;
}

std::string GtkPageNeeds::page_of(WebKitWebView* view) {
    const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    return uri ? uri : "";
}

}  // namespace brivane::gtk
