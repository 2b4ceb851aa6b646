// Permission requests: the core's answer, and for microphone and camera the
// person's, through a small native question over the asking window.
#include <algorithm>
#include <utility>

#include "gtk_page_needs.hpp"
#include "look/own_texts.hpp"

namespace brivane::gtk {
namespace {

using platform::PermissionKind;

// Tries the request's GObject type, then, for a media request, the devices it names. Whatever
// matches no branch ends as Other, so the hook still gets a kind to decide on.
PermissionKind kind_of(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        // Sharing the screen is nothing the service needs.
        if (webkit_user_media_permission_is_for_display_device(media)) return PermissionKind::Other;
        const bool audio = webkit_user_media_permission_is_for_audio_device(media);
        const bool video = webkit_user_media_permission_is_for_video_device(media);
        // One request may name both devices, so the pair is tested before either alone. With audio
        // = true and video = true this returns MicrophoneAndCamera; were the audio line first, the
        // same request would pass as Microphone and the camera would be missing from the question.
        if (audio && video) return PermissionKind::MicrophoneAndCamera;
        if (audio) return PermissionKind::Microphone;
        if (video) return PermissionKind::Camera;
        return PermissionKind::Other;
    }
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return PermissionKind::Notifications;
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return PermissionKind::ClipboardRead;
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return PermissionKind::Geolocation;
    return PermissionKind::Other;
}

}  // namespace


// Signal handler; `data` is the GtkPageNeeds. The hook settles the request at once or sends it to
// ask(), and without a hook the request is denied.
gboolean GtkPageNeeds::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                             gpointer data) {
    auto* self = static_cast<GtkPageNeeds*>(data);
    platform::PermissionRequest what{kind_of(request), page_of(view), is_popup(view), self->frames_of(view)};
    const platform::PermissionDecision decision = self->hooks_.on_permission_request
                                                      ? self->hooks_.on_permission_request(what)
                                                      : platform::PermissionDecision::Deny;
    switch (decision) {
    case platform::PermissionDecision::Allow: webkit_permission_request_allow(request); break;
    case platform::PermissionDecision::Deny: webkit_permission_request_deny(request); break;
    case platform::PermissionDecision::Ask: self->ask(view, request, std::move(what)); break;
    }
    // Handled in all three cases. FALSE would let the engine's default handling deny the request,
    // even while a question about it is still open.
    return TRUE;
}

// Joins a matching open question or builds a new one with its dialog. It returns without waiting;
// the outcome arrives through the button and "destroy" handlers, which all end in answer().
void GtkPageNeeds::ask(WebKitWebView* view, WebKitPermissionRequest* request,
                       platform::PermissionRequest what) {
    // Taken before the loop so that both paths below hold a reference. The request must outlive
    // this signal, and answer() gives the reference back.
    g_object_ref(request);
    // A page that asks for the microphone twice while the dialog is up gets one dialog: the second
    // request joins `requests`, and one click settles both. Another view or another page address
    // gets a question of its own.
    for (auto& open : questions_) {
        if (open->view == view && open->what.page_url == what.page_url &&
            (hooks_.same_question ? hooks_.same_question(open->what, what) : open->what.kind == what.kind)) {
            open->requests.push_back(request);
            return;
        }
    }
    auto question = std::make_unique<Question>();
    // Stays valid when the unique_ptr moves into questions_, because the Question itself does not
    // move. The signal handlers and the weak pointer below depend on that fixed address.
    Question* q = question.get();
    q->owner = this;
    q->view = view;
    q->what = std::move(what);
    q->requests.push_back(request);
    // Sets q->view to null if the webview is finalised first; answer() tests for that before it
    // touches the view.
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&q->view));

    const std::string text = hooks_.question ? hooks_.question(q->what) : "";
    GtkWidget* dialog = gtk_window_new();
    q->dialog = dialog;
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view));
    // A view outside any window still gets its question, only without a parent or a title.
    if (root && GTK_IS_WINDOW(root)) {
        gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(root));
        gtk_window_set_title(GTK_WINDOW(dialog), gtk_window_get_title(GTK_WINDOW(root)));
    }
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // Closing the asking window takes the dialog along, and the "destroy" handler below then
    // settles the requests.
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 18);
    for (auto* margin : {gtk_widget_set_margin_top, gtk_widget_set_margin_bottom,
                         gtk_widget_set_margin_start, gtk_widget_set_margin_end})
        margin(box, 24);
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 40);
    gtk_box_append(GTK_BOX(box), label);
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    // Alt with the first letter answers from the keyboard.
    const look::OwnTexts& texts = look::own_texts();
    GtkWidget* deny = gtk_button_new_with_mnemonic(("_" + std::string(texts.deny)).c_str());
    GtkWidget* allow = gtk_button_new_with_mnemonic(("_" + std::string(texts.allow)).c_str());
    gtk_widget_add_css_class(allow, "suggested-action");
    gtk_box_append(GTK_BOX(buttons), deny);
    gtk_box_append(GTK_BOX(buttons), allow);
    gtk_box_append(GTK_BOX(box), buttons);
    gtk_window_set_child(GTK_WINDOW(dialog), box);
    // Nothing is granted by a stray Enter: the focus starts on "Don't allow".
    gtk_window_set_default_widget(GTK_WINDOW(dialog), deny);

    // Both buttons pass decided = true, so the hook hears of the choice; the "destroy" handler
    // passes false.
    g_signal_connect(allow, "clicked", G_CALLBACK(+[](GtkButton*, gpointer d) {
        static_cast<Question*>(d)->owner->answer(static_cast<Question*>(d), true, true);
    }), q);
    g_signal_connect(deny, "clicked", G_CALLBACK(+[](GtkButton*, gpointer d) {
        static_cast<Question*>(d)->owner->answer(static_cast<Question*>(d), false, true);
    }), q);
    // Closed by the window manager, or with its parent: a "no" for now,
    // asked again next time.
    g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer d) {
        auto* open = static_cast<Question*>(d);
        // Null when answer() has already taken the dialog over. Otherwise it is cleared before the
        // call, so that answer() does not destroy a window that is already being destroyed.
        if (open->dialog) {
            open->dialog = nullptr;
            open->owner->answer(open, false, false);
        }
    }), q);
    // questions_ owns the question from here until answer() erases it; `question` is empty after
    // the move.
    questions_.push_back(std::move(question));
    gtk_window_present(GTK_WINDOW(dialog));
    gtk_widget_grab_focus(deny);
}

// The one way a question ends: it settles each request, reports a real decision, returns to the
// asking window and removes the dialog. `q` is freed at the end, so callers must not use it after
// this call.
void GtkPageNeeds::answer(Question* q, bool allowed, bool decided) {
    for (WebKitPermissionRequest* request : q->requests) {
        if (allowed) webkit_permission_request_allow(request);
        else webkit_permission_request_deny(request);
        g_object_unref(request);
    }
    q->requests.clear();
    if (decided && hooks_.on_permission_answer) hooks_.on_permission_answer(q->what, allowed);
    if (q->view) {
        // Back to the window that asked: a page that waits for the focus
        // (the engine starts capture only in an active window) goes on.
        if (GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(q->view)); root && GTK_IS_WINDOW(root))
            gtk_window_present(GTK_WINDOW(root));
        // Has to go while `q` still exists: the view would otherwise write null into freed memory
        // when it is finalised later.
        g_object_remove_weak_pointer(G_OBJECT(q->view), reinterpret_cast<gpointer*>(&q->view));
    }
    if (GtkWidget* dialog = std::exchange(q->dialog, nullptr)) {
        // The window may be finalised only later, when GTK lets go of its
        // last reference (a key press in flight holds one); its "destroy"
        // must not reach this question by then.
        g_signal_handlers_disconnect_by_data(dialog, q);
        gtk_window_destroy(GTK_WINDOW(dialog));
    }
    // Last, because this deletes the Question that the lines above still read.
    questions_.erase(std::remove_if(questions_.begin(), questions_.end(),
                                    [q](const auto& open) { return open.get() == q; }),
                     questions_.end());
}

}  // namespace brivane::gtk
