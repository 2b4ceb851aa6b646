/*
 * Registers the "window|..." commands and builds the script that sends two of them. The plain
 * read-only queries come from a table of names and functions; the other commands are written out
 * one by one. All of them go through one wrapper, which on each call finds the calling window by
 * its label, runs the handler on it and answers with JSON text or a failure. The to_json overloads
 * turn platform values into the JSON that the handlers return.
 */
#include "services/window_service.hpp"

#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "services/drag_region.js.hpp"
#include "util/json_text.hpp"

namespace brivane::services {
namespace {

using nlohmann::json;
using platform::Window;

// Each inner pair starts with a string, so the JSON library builds an object here, not an array of
// arrays: {1.5, 2.5} becomes {"x":1.5,"y":2.5}.
json to_json(const platform::Position& p) { return {{"x", p.x}, {"y", p.y}}; }
json to_json(const platform::Size& s) { return {{"width", s.width}, {"height", s.height}}; }
json to_json(const platform::Monitor& m) {
    return {{"name", m.name},
            {"position", to_json(m.position)},
            {"size", to_json(m.size)},
            {"scale_factor", m.scale_factor}};
}
// An empty optional becomes JSON null, so a query without a value still answers. Overloads for
// platform types must stand above this template, because argument-dependent lookup would not find
// them in this namespace.
template <class T>
json to_json(const std::optional<T>& v) {
    return v ? to_json(*v) : json(nullptr);
}

using Query = std::function<json(const Window&)>;

// The table is a function-local static, so it outlives the registration below, whose handlers keep
// references to its entries. Its string_view keys point at string literals, which last as long.
const std::map<std::string_view, Query>& queries() {
    static const std::map<std::string_view, Query> table = {
        {"window|title", [](const Window& w) { return json(w.title()); }},
        {"window|theme", [](const Window& w) { return json(w.theme()); }},
        {"window|inner_position", [](const Window& w) { return to_json(w.inner_position()); }},
        {"window|outer_position", [](const Window& w) { return to_json(w.outer_position()); }},
        {"window|inner_size", [](const Window& w) { return to_json(w.inner_size()); }},
        {"window|outer_size", [](const Window& w) { return to_json(w.outer_size()); }},
        {"window|scale_factor", [](const Window& w) { return json(w.scale_factor()); }},
        {"window|current_monitor", [](const Window& w) { return to_json(w.current_monitor()); }},
        {"window|primary_monitor", [](const Window& w) { return to_json(w.primary_monitor()); }},
        {"window|available_monitors",
         [](const Window& w) {
             // Starting from json::array() makes an empty list answer []; a default json would
             // answer null.
             json list = json::array();
             for (const auto& m : w.available_monitors()) list.push_back(to_json(m));
             return list;
         }},
        {"window|cursor_position", [](const Window& w) { return to_json(w.cursor_position()); }},
        // Mobile-only notions: a desktop window has neither.
        {"window|activity_name", [](const Window&) { return json(nullptr); }},
        {"window|scene_identifier", [](const Window&) { return json(nullptr); }},
        {"window|is_focused", [](const Window& w) { return json(w.is_focused()); }},
        {"window|is_maximized", [](const Window& w) { return json(w.is_maximized()); }},
        {"window|is_minimized", [](const Window& w) { return json(w.is_minimized()); }},
        {"window|is_fullscreen", [](const Window& w) { return json(w.is_fullscreen()); }},
        {"window|is_visible", [](const Window& w) { return json(w.is_visible()); }},
        {"window|is_decorated", [](const Window& w) { return json(w.is_decorated()); }},
        {"window|is_enabled", [](const Window& w) { return json(w.is_enabled()); }},
        {"window|is_resizable", [](const Window& w) { return json(w.is_resizable()); }},
        {"window|is_maximizable", [](const Window& w) { return json(w.is_maximizable()); }},
        {"window|is_minimizable", [](const Window& w) { return json(w.is_minimizable()); }},
        {"window|is_closable", [](const Window& w) { return json(w.is_closable()); }},
        {"window|is_always_on_top", [](const Window& w) { return json(w.is_always_on_top()); }},
    };
    return table;
}

}  // namespace

void add_window_commands(const AddCommand& add, platform::Backend& backend) {
    // A command on the calling window, which must exist.
    auto on_window = [&add, &backend](std::string_view name,
                                      std::function<Answer(Window&, const json& args)> run) {
        // The stored handler keeps `backend` and its own `run`, but not `add`, which is needed
        // only while registering.
        add(std::string(name), Runs::AtOnce,
            [&backend, run = std::move(run)](const ipc::Call& call, ResourceTable&) -> Answer {
                // The label comes from the caller record, not from the arguments, so a request
                // cannot name another window. The search runs on each call and no window pointer
                // is kept between calls; if labels repeated, the last match would win.
                const std::string& label = call.caller.window_label;
                Window* target = nullptr;
                for (Window* w : backend.windows())
                    if (w && w->label() == label) target = w;
                if (!target) return fail("window " + label + " not found");
                return run(*target, call.args);
            });
    };
    // The capture refers to the map entry itself, not to a loop copy, so it stays valid after the
    // loop ends.
    for (const auto& [name, query] : queries())
        on_window(name, [&query = query](Window& w, const json&) -> Answer { return json_text(query(w)); });
    // Answers with the labels of all windows, yet still fails when the caller's own window is not
    // found, since it too goes through on_window.
    on_window("window|list", [&backend](Window&, const json&) -> Answer {
        json labels = json::array();
        for (Window* w : backend.windows())
            if (w) labels.push_back(w->label());
        return json_text(labels);
    });
    on_window("window|monitor_from_point", [](Window& window, const json& args) -> Answer {
        // The key is checked first because operator[] on a const json requires it to exist.
        // Arguments that are not an object leave both pointers null and end in the failure below.
        const json* x = args.is_object() && args.contains("x") ? &args["x"] : nullptr;
        const json* y = args.is_object() && args.contains("y") ? &args["y"] : nullptr;
        // Integers and fractions both count as numbers and convert to double; the string "10" is
        // refused.
        if (!x || !y || !x->is_number() || !y->is_number())
            return fail("monitor_from_point needs the numbers x and y");
        platform::Position point{x->get<double>(), y->get<double>()};
        return json_text(to_json(window.monitor_from_point(point)));
    });
    on_window(kToggleMaximize, [](Window& window, const json&) -> Answer {
        window.toggle_maximize();
        return std::string("null");
    });
    on_window(kStartDragging, [](Window& window, const json&) -> Answer {
        auto started = window.start_dragging();
        if (!started) return fail(started.error());
        return std::string("null");
    });
}

std::string drag_region_script() {
    // The script gets its command names from the same constants used for registration, so a
    // renamed command changes on both sides together.
    const nlohmann::json config = {{"startDragging", kStartDragging},
                                   {"toggleMaximize", kToggleMaximize}};
    return script_call(kDragRegionScript, json_text(config));
}

}  // namespace brivane::services
