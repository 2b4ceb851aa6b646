/*
 * Links the engine's processes to the core in three separate ways. When a web process ends, the
 * signal handler translates the reason, asks the hook, and posts the load of any address it
 * returns to the main loop. The shared web context is built on first use from the memory figures
 * the core supplies. The environment step merges the core's two lists of variables and has to run
 * before the engine reads them.
 */
#include "gtk_recovery.hpp"

#include <cstdio>
#include <optional>
#include <string>

#include "engine/engine_environment.hpp"
#include "gtk_backend.hpp"
#include "main_loop.hpp"

namespace brivane::gtk {
namespace {

// The signal's data. The handle holds a reference on the webview, and the webview's signal holds
// this, so a shared_ptr here would form a cycle and neither would be released.
struct Watch {
    std::weak_ptr<GtkWebViewHandle> view;
    const platform::Hooks* hooks;
};

platform::ProcessEnd end_of(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED: return platform::ProcessEnd::Crashed;
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return platform::ProcessEnd::MemoryLimit;
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return platform::ProcessEnd::Requested;
    }
    // A reason outside the three cases counts as a crash.
    return platform::ProcessEnd::Crashed;
}

void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    auto view = watch->view.lock();
    if (!view || !watch->hooks->on_web_process_ended) return;
    std::optional<std::string> next = watch->hooks->on_web_process_ended(*view, end_of(reason));
    // No address from the hook means nothing is loaded.
    if (!next) return;
    // Loaded from the loop rather than from inside the engine's own report
    // of the ending; the webview may be gone by then.
    post_to_main([weak = watch->view, address = std::move(*next)] {
        if (auto alive = weak.lock()) GtkPageNeeds::load_as_program(alive->web_view(), address);
    });
}

}  // namespace

void watch_web_process(const std::shared_ptr<GtkWebViewHandle>& view, const platform::Hooks& hooks) {
    // The destroy notify frees the Watch together with the signal connection, so nobody else has
    // to delete it.
    g_signal_connect_data(view->web_view(), "web-process-terminated", G_CALLBACK(on_terminated),
                          new Watch{view, &hooks},
                          [](gpointer data, GClosure*) { delete static_cast<Watch*>(data); },
                          GConnectFlags{});
}

WebKitWebContext* program_web_context() {
    // The lambda runs on the first call only; later calls return the same context, which is kept
    // until the program ends.
    static WebKitWebContext* const context = [] {
        const auto pressure = engine::memory_pressure_at("/");
        // Without figures for this machine the default context serves, with no limit set here.
        if (!pressure) return webkit_web_context_get_default();
        WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
        webkit_memory_pressure_settings_set_memory_limit(settings, static_cast<guint>(pressure->limit_mib));
        // In this order, so each threshold stays between its neighbours as
        // the engine requires: kill above strict above conservative.
        webkit_memory_pressure_settings_set_kill_threshold(settings, pressure->kill);
        webkit_memory_pressure_settings_set_strict_threshold(settings, pressure->strict);
        webkit_memory_pressure_settings_set_conservative_threshold(settings, pressure->conservative);
        webkit_memory_pressure_settings_set_poll_interval(settings, pressure->poll_seconds);
        auto* made = WEBKIT_WEB_CONTEXT(
            g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", settings, nullptr));
        webkit_memory_pressure_settings_free(settings);
        return made;
    }();
    return context;
}

void prepare_engine_environment(const GtkBackend& backend) {
    const engine::Getenv getenv = engine::process_environment();
    engine::Variables variables = engine::renderer_variables("/", getenv);
    const engine::DiskDecision disk = engine::disk_decision(
        {backend.profile_data_dir(), backend.profile_cache_dir()}, getenv, engine::check_writable);
    variables.insert(variables.end(), disk.variables.begin(), disk.variables.end());
    // FALSE leaves a variable that is already set alone. It also settles duplicates: if both lists
    // name the same variable, the renderer's value stands, because it comes first.
    for (const auto& [name, value] : variables) g_setenv(name.c_str(), value.c_str(), FALSE);
    if (!disk.message.empty()) {
        std::fprintf(stderr, "%s\n", disk.message.c_str());
        std::fflush(stderr);
    }
}

}  // namespace brivane::gtk
