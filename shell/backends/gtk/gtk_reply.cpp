#include "gtk_reply.hpp"

#include "gtk_webview.hpp"
#include "main_loop.hpp"

namespace brivane::gtk {

GtkReply::GtkReply(WebKitScriptMessageReply* reply, JSCContext* context,
                   std::weak_ptr<GtkWebViewHandle> view)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(JSC_CONTEXT(g_object_ref(context))),
      view_(std::move(view)) {}

GtkReply::~GtkReply() {
    // The last owner may be a worker thread; the engine objects are released
    // on the main thread. An unanswered reply is parked with its webview so
    // the page's promise stays pending instead of being rejected by the engine.
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    const bool answered = answered_.load();
    auto release = [reply, context, answered, view = view_] {
        auto owner = view.lock();
        if (!answered && owner) {
            owner->park_reply(reply);
        } else {
            webkit_script_message_reply_unref(reply);
        }
        g_object_unref(context);
    };
    if (!post_to_main(release)) {
        // The loop has ended and the process is on its way out: leaking the
        // two references is better than touching engine objects off-thread.
    }
}

void GtkReply::resolve(std::string json) { send('1', std::move(json)); }
void GtkReply::reject(std::string json) { send('0', std::move(json)); }

void GtkReply::send(char kind, std::string json) {
    if (answered_.exchange(true)) return;  // one-shot: only the first answer counts
    // No reference is taken here (the engine's counts are not for other
    // threads): the release that the destructor queues is posted after this
    // answer, and the main loop runs both in that order.
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    std::string text = std::string(1, kind) + json;
    post_to_main([reply, context, text = std::move(text)] {
        JSCValue* value = jsc_value_new_string(context, text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
    });
}

}  // namespace brivane::gtk
