#include "gtk_shutdown.hpp"

#include <memory>

namespace brivane::gtk {
namespace {

constexpr const char* kExitWorld = "brivane-exit";

// Reading the cookie string asks the engine's cookie store, behind every
// write the page made before.
constexpr const char* kSettleScript = "void document.cookie";

using Outstanding = std::shared_ptr<int>;

void on_settled(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Outstanding> outstanding(static_cast<Outstanding*>(data));
    // A page that failed to answer (gone, or no document) is settled too.
    if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
        g_object_unref(value);
    }
    --**outstanding;
}

}  // namespace

void settle_pages(const std::vector<WebKitWebView*>& views, std::chrono::milliseconds limit) {
    // Shared with the callbacks, which may come after a wait that gave up.
    auto outstanding = std::make_shared<int>(0);
    for (WebKitWebView* view : views) {
        ++*outstanding;
        webkit_web_view_evaluate_javascript(view, kSettleScript, -1, kExitWorld, nullptr, nullptr, on_settled,
                                            new Outstanding(outstanding));
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Wakes the loop to look at the clock even when no answer comes.
    const guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (*outstanding > 0 && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
}

}  // namespace brivane::gtk
