#include "services/tray.hpp"

#include <nlohmann/json.hpp>

namespace brivane::services {

inline constexpr std::string_view kNoTray = "this desktop has no tray to show an icon in";

Answer tray_command(std::string_view name, const nlohmann::json& args) {
    if (name.rfind("tray|", 0) != 0) return std::nullopt;
    if (name == "tray|new") return failure(std::string(kNoTray));
    // No icon exists, so there is none to find and nothing to remove.
    if (name == "tray|get") return std::string("null");
    if (name == "tray|remove_all") return std::string("null");
    if (name == "tray|set_temp_dir") return failure(std::string(kNoTray));
    // Every other command acts on an icon a page holds; none can exist.
    auto rid = id_arg(args, "rid");
    if (!rid) return failure(rid.error());
    return failure("resource id " + std::to_string(*rid) + " is not a tray icon");
}

}  // namespace brivane::services
