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

void add_webviews_commands(const AddCommand& add, platform::Backend& backend) {
    add("webview|list", Runs::AtOnce, [&backend](const ipc::Call&, ResourceTable&) -> Answer {
        json list = json::array();
        for (platform::Window* w : backend.windows()) {
            if (!w) continue;
            if (platform::WebView* view = backend.webview(w->label()))
                list.push_back({{"label", view->label()}, {"window_label", w->label()}});
        }
        return json_text(list);
    });
    // A command on the webview named in the arguments, else the caller's own.
    auto on_view = [&add, &backend](const char* name, std::function<Answer(platform::WebView&)> run) {
        add(name, Runs::AtOnce,
            [&backend, run = std::move(run)](const ipc::Call& call, ResourceTable&) -> Answer {
                platform::WebView* view = target(call.args, call.caller, backend);
                if (!view) return failure("webview not found");
                return run(*view);
            });
    };
    // Each window holds one webview that fills its content area: the webview
    // sits at the content area's origin and has the window's inner size.
    on_view("webview|position", [](platform::WebView&) -> Answer { return json_text(json{{"x", 0}, {"y", 0}}); });
    on_view("webview|size", [](platform::WebView& view) -> Answer {
        const platform::Size size = view.window().inner_size();
        return json_text(json{{"width", size.width}, {"height", size.height}});
    });
    on_view("webview|toggle_devtools", [](platform::WebView& view) -> Answer {
        auto toggled = view.toggle_devtools();
        if (!toggled) return failure(toggled.error());
        return std::string("null");
    });
}

}  // namespace brivane::services
