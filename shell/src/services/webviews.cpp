#include "services/webviews.hpp"

#include <nlohmann/json.hpp>

#include "util/json_text.hpp"

namespace brivane::services {
namespace {

using nlohmann::json;

// The webview a command names ({"label": ...}), else the caller's own.
platform::WebView* target(const json& args, const Caller& caller, platform::Backend& backend) {
    std::string label = caller.webview_label;
    if (const json* named = optional_arg(args, "label"); named && named->is_string())
        label = named->get<std::string>();
    for (platform::Window* w : backend.windows()) {
        if (!w) continue;
        platform::WebView* view = backend.webview(w->label());
        if (view && view->label() == label) return view;
    }
    return nullptr;
}

}  // namespace

Answer webviews_command(std::string_view name, const json& args, const Caller& caller,
                        platform::Backend& backend) {
    if (name == "webview|list") {
        json list = json::array();
        for (platform::Window* w : backend.windows()) {
            if (!w) continue;
            if (platform::WebView* view = backend.webview(w->label()))
                list.push_back({{"label", view->label()}, {"window_label", w->label()}});
        }
        return json_text(list);
    }
    if (name != "webview|position" && name != "webview|size" && name != "webview|toggle_devtools")
        return std::nullopt;
    platform::WebView* view = target(args, caller, backend);
    if (!view) return failure("webview not found");
    // Each window holds one webview that fills its content area: the webview
    // sits at the content area's origin and has the window's inner size.
    if (name == "webview|position") return json_text(json{{"x", 0}, {"y", 0}});
    if (name == "webview|size") {
        const platform::Size size = view->window().inner_size();
        return json_text(json{{"width", size.width}, {"height", size.height}});
    }
    auto toggled = view->toggle_devtools();
    if (!toggled) return failure(toggled.error());
    return std::string("null");
}

}  // namespace brivane::services
