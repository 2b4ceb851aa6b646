#include "services/tray.hpp"

#include <nlohmann/json.hpp>

namespace brivane::services {

inline constexpr std::string_view kNoTray = "this desktop has no tray to show an icon in";

void add_tray_commands(const AddCommand& add) {
    auto answer = [&add](const char* name, Answer (*run)(const nlohmann::json& args)) {
        add(name, Runs::AtOnce, [run](const ipc::Call& call, ResourceTable&) { return run(call.args); });
    };
    for (const char* name : {"tray|new", "tray|set_temp_dir"})
        answer(name, [](const nlohmann::json&) { return failure(std::string(kNoTray)); });
    // No icon exists, so there is none to find and nothing to remove.
    for (const char* name : {"tray|get", "tray|remove_all"})
        answer(name, [](const nlohmann::json&) { return Answer(std::string("null")); });
    // Every other command acts on an icon a page holds; none can exist.
    for (const char* name : {"tray|remove", "tray|set_icon", "tray|set_menu", "tray|set_tooltip",
                             "tray|set_title", "tray|set_visible", "tray|set_icon_as_template",
                             "tray|set_menu_on_left_click"}) {
        answer(name, [](const nlohmann::json& args) -> Answer {
            auto rid = id_arg(args, "rid");
            if (!rid) return failure(rid.error());
            return failure("resource id " + std::to_string(*rid) + " is not a tray icon");
        });
    }
}

}  // namespace brivane::services
