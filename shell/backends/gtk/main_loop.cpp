#include "main_loop.hpp"

#include <atomic>
#include <memory>

#include <glib.h>

namespace brivane::gtk {
namespace {

std::atomic<bool> g_open{true};

gboolean run_once(gpointer data) {
    auto* work = static_cast<std::function<void()>*>(data);
    (*work)();
    return G_SOURCE_REMOVE;
}

void destroy_work(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

}  // namespace

bool post_to_main(std::function<void()> work) {
    if (!g_open.load() || !work) return false;
    // An idle source rather than g_main_context_invoke: invoke would run the
    // work at once when called on the main thread, and evaluation must stay a
    // queued request that returns immediately.
    auto* boxed = new std::function<void()>(std::move(work));
    g_idle_add_full(G_PRIORITY_DEFAULT, run_once, boxed, destroy_work);
    return true;
}

void close_main_loop() { g_open.store(false); }

}  // namespace brivane::gtk
