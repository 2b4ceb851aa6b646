/*
 * Puts the core's tuning decisions into effect at two moments: environment variables before the
 * toolkit starts, and one WebKit feature switch at each committed load of a tuned view. The switch
 * is looked up once by its identifier and shared by all views.
 */
#include "gtk_engine_tuning.hpp"

#include "engine/engine_tuning.hpp"

namespace brivane::gtk {
namespace {

// The engine's switch for moving a page to a new process when it navigates
// to another site; null when this engine has no such switch.
WebKitFeature* process_swap_feature() {
    static WebKitFeature* const feature = [] {
        WebKitFeature* found = nullptr;
        WebKitFeatureList* all = webkit_settings_get_all_features();
        for (gsize i = 0; i < webkit_feature_list_get_length(all) && !found; ++i) {
            WebKitFeature* candidate = webkit_feature_list_get(all, i);
            if (g_strcmp0(webkit_feature_get_identifier(candidate), "ProcessSwapOnCrossSiteNavigation") == 0) {
                // The list owns its entries, so the match needs its own reference to outlive the
                // unref below.
                found = webkit_feature_ref(candidate);
            }
        }
        webkit_feature_list_unref(all);
        return found;
    }();
    return feature;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    // By the commit the view reports the new document's address, so the switch set here applies to
    // navigations that leave it.
    if (event != WEBKIT_LOAD_COMMITTED) return;
    WebKitFeature* feature = process_swap_feature();
    if (!feature) return;
    const char* uri = webkit_web_view_get_uri(view);
    const bool swaps = engine::swaps_processes_after(uri ? uri : "", *static_cast<std::string*>(data));
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    if (static_cast<bool>(webkit_settings_get_feature_enabled(settings, feature)) != swaps) {
        webkit_settings_set_feature_enabled(settings, feature, swaps);
    }
}

}  // namespace

void prepare_toolkit_renderer() {
    for (const auto& [name, value] : engine::toolkit_renderer_variables("/", engine::process_environment())) {
        // FALSE keeps a variable that already exists, even an empty one.
        g_setenv(name.c_str(), value.c_str(), FALSE);
    }
}

void tune_process_swaps(WebKitWebView* view, std::string local_origin) {
    // The handler owns the string and frees it when it is disconnected, at the latest with the
    // view.
    g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load_changed), new std::string(std::move(local_origin)),
                          [](gpointer data, GClosure*) { delete static_cast<std::string*>(data); }, GConnectFlags{});
}

}  // namespace brivane::gtk
