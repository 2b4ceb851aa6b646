#include "gtk_webview.hpp"

#include "gtk_reply.hpp"
#include "main_loop.hpp"
#include "backends/gtk/ipc_transport.js.hpp"
#include "util/json_text.hpp"

namespace brivane::gtk {

std::string ipc_transport_script() {
    const std::string settings = "{\"channel\": " + json_string(kIpcChannel) +
                                 ", \"global\": " + json_string(platform::kTransportGlobal) + "}";
    return script_call(kIpcTransportScript, settings);
}

GtkWebViewHandle::GtkWebViewHandle(std::string label, GtkWindowHandle& window,
                                   WebKitWebView* view, const platform::Hooks& hooks)
    : label_(std::move(label)), window_(window), view_(view), hooks_(hooks) {
    g_object_ref(view_);
}

GtkWebViewHandle::~GtkWebViewHandle() {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_);
    if (message_handler_) g_signal_handler_disconnect(manager, message_handler_);
    if (load_handler_) g_signal_handler_disconnect(view_, load_handler_);
    release_parked();
    g_object_unref(view_);
}

namespace {

// Back and forward as a browser tab offers them: Alt+Left/Right and the
// mouse's side buttons; the engine binds neither. The keys are taken in the
// capture phase: the engine consumes Alt+arrows as caret and scroll keys
// even where they do nothing, so they would never come back to the window,
// and a browser tab, too, goes back on Alt+Left from inside a text field.
// The side buttons are watched without being claimed: the page still sees
// them. Going back never reaches the launcher, which left no history entry.
void go(WebKitWebView* view, bool back) {
    if (back && webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
    if (!back && webkit_web_view_can_go_forward(view)) webkit_web_view_go_forward(view);
}

gboolean on_back_key(GtkWidget*, GVariant*, gpointer view) {
    go(static_cast<WebKitWebView*>(view), true);
    return TRUE;
}

gboolean on_forward_key(GtkWidget*, GVariant*, gpointer view) {
    go(static_cast<WebKitWebView*>(view), false);
    return TRUE;
}

void on_side_button(GtkGestureClick* gesture, int, double, double, gpointer view) {
    const guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
    if (button == 8) go(static_cast<WebKitWebView*>(view), true);
    if (button == 9) go(static_cast<WebKitWebView*>(view), false);
}

void add_history_navigation(WebKitWebView* view) {
    GtkGesture* side = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(side), 0);  // every button; two are ours
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(side), GTK_PHASE_CAPTURE);
    g_signal_connect(side, "pressed", G_CALLBACK(on_side_button), view);
    gtk_widget_add_controller(GTK_WIDGET(view), GTK_EVENT_CONTROLLER(side));

    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view));
    if (!root) return;
    GtkEventController* keys = gtk_shortcut_controller_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    gtk_event_controller_set_name(keys, "brivane-history-shortcuts");
    const struct {
        const char* trigger;
        GtkShortcutFunc action;
    } bindings[] = {{"<Alt>Left", on_back_key}, {"<Alt>Right", on_forward_key}};
    for (const auto& binding : bindings) {
        gtk_shortcut_controller_add_shortcut(
            GTK_SHORTCUT_CONTROLLER(keys),
            gtk_shortcut_new(gtk_shortcut_trigger_parse_string(binding.trigger),
                             gtk_callback_action_new(binding.action, g_object_ref(view), g_object_unref)));
    }
    gtk_widget_add_controller(GTK_WIDGET(root), keys);
}

}  // namespace

void GtkWebViewHandle::attach() {
    add_history_navigation(view_);
    load_handler_ = g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_);
    const std::string signal = std::string("script-message-with-reply-received::") + kIpcChannel;
    message_handler_ = g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), this);
    // Registered in the shell's world only: the page's own scripts and every
    // sub-frame's find no such handler.
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kIpcChannel,
                                                                           kShellWorld);
}

std::string GtkWebViewHandle::url() const {
    const char* uri = webkit_web_view_get_uri(view_);
    return uri ? uri : "";
}

Result<void> GtkWebViewHandle::evaluate(std::string script) {
    std::weak_ptr<GtkWebViewHandle> weak = weak_from_this();
    if (weak.expired()) return fail("the webview is gone");
    const bool queued = post_to_main([weak, script = std::move(script)] {
        auto self = weak.lock();
        if (!self) return;  // the window closed while the request waited
        webkit_web_view_evaluate_javascript(self->view_, script.data(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    });
    if (!queued) return fail("the event loop is gone");
    return {};
}

Result<void> GtkWebViewHandle::evaluate_in_shell_world(std::string script) {
    // At once, not queued: a key must reach the document it was made for,
    // before a later load can replace it.
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()),
                                        kShellWorld, nullptr, nullptr, nullptr, nullptr);
    return {};
}

Result<void> GtkWebViewHandle::toggle_devtools() {
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view_), TRUE);
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
    // The inspector has a view of its own only while it is shown.
    if (webkit_web_inspector_get_web_view(inspector)) webkit_web_inspector_close(inspector);
    else webkit_web_inspector_show(inspector);
    return {};
}

void GtkWebViewHandle::park_reply(WebKitScriptMessageReply* reply) {
    // Only calls of a replaced document are left unanswered, and that
    // document is gone; a flood of them must not hold memory without bound.
    constexpr std::size_t kMaxParked = 256;
    if (parked_.size() >= kMaxParked) {
        webkit_script_message_reply_unref(parked_.front());
        parked_.erase(parked_.begin());
    }
    parked_.push_back(reply);
}

void GtkWebViewHandle::release_parked() {
    for (WebKitScriptMessageReply* reply : parked_) webkit_script_message_reply_unref(reply);
    parked_.clear();
}

void GtkWebViewHandle::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkWebViewHandle*>(data);
    platform::LoadStage stage;
    if (event == WEBKIT_LOAD_COMMITTED) {
        // The previous document is gone: its pending calls can never be answered.
        self->release_parked();
        ++self->document_;
        stage = platform::LoadStage::Started;
    } else if (event == WEBKIT_LOAD_FINISHED) {
        stage = platform::LoadStage::Finished;
    } else {
        return;
    }
    if (!self->hooks_.on_page_load) return;
    const char* uri = webkit_web_view_get_uri(view);
    self->hooks_.on_page_load(*self, uri ? uri : "", stage);
}

gboolean GtkWebViewHandle::on_message(WebKitUserContentManager*, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<GtkWebViewHandle*>(data);
    platform::IpcMessage message;
    if (jsc_value_is_string(value)) {
        gchar* text = jsc_value_to_string(value);
        message.payload = text ? text : "";
        g_free(text);
    }
    message.window_label = self->window_.label();
    message.webview_label = self->label_;
    message.document = self->document_;
    message.reply = std::make_shared<GtkReply>(reply, jsc_value_get_context(value),
                                               self->weak_from_this());
    if (self->hooks_.on_ipc_message) self->hooks_.on_ipc_message(std::move(message));
    return TRUE;  // answered later through the reply object (or never)
}

}  // namespace brivane::gtk
