// The compiled-in permission tables of this program.
#include <array>

#include "acl/permissions.hpp"

namespace brivane::acl {
namespace {

constexpr int kHttpsScope = 1;
constexpr int kExternalScope = 2;  // https, mailto, tel

// Built-in service commands a local page of the window "main" may call: the
// read-only queries and harmless object commands of each service. Nothing
// that moves, resizes, closes or hides a window is here.
constexpr std::array<std::string_view, 96> kLocalBuiltins = {
    // application information (8)
    "app|name", "app|version", "app|identifier", "app|framework_version", "app|installer_kind",
    "app|supports_multiple_windows", "app|add_listener", "app|remove_listener",
    // events (4)
    "event|listen", "event|unlisten", "event|emit", "event|emit_to",
    // images (5)
    "image|from_bytes", "image|from_path", "image|from_pixels", "image|pixels", "image|size",
    // menus (22)
    "menu|new", "menu|append", "menu|prepend", "menu|insert", "menu|remove", "menu|remove_at",
    "menu|items", "menu|get", "menu|popup", "menu|default", "menu|set_as_app_menu",
    "menu|set_as_window_menu", "menu|text", "menu|set_text", "menu|is_enabled",
    "menu|set_enabled", "menu|set_accelerator", "menu|set_as_windows_menu",
    "menu|set_as_help_menu", "menu|is_checked", "menu|set_checked", "menu|set_icon",
    // paths (8)
    "path|basename", "path|dirname", "path|extname", "path|is_absolute", "path|join",
    "path|normalize", "path|resolve", "path|resolve_directory",
    // resources (1)
    "resources|close",
    // tray (12)
    "tray|new", "tray|get", "tray|remove", "tray|set_icon", "tray|set_menu", "tray|set_tooltip",
    "tray|set_title", "tray|set_visible", "tray|set_temp_dir", "tray|set_icon_as_template",
    "tray|set_menu_on_left_click", "tray|remove_all",
    // updates (4)
    "updater|check", "updater|download", "updater|install", "updater|download_and_install",
    // webviews (4)
    "webview|list", "webview|position", "webview|size", "webview|toggle_devtools",
    // window (28): the drag regions' maximize toggle and 27 read-only queries
    "window|toggle_maximize", "window|title", "window|theme", "window|inner_position",
    "window|outer_position", "window|inner_size", "window|outer_size", "window|scale_factor",
    "window|current_monitor", "window|primary_monitor", "window|available_monitors",
    "window|monitor_from_point", "window|cursor_position", "window|list",
    "window|activity_name", "window|scene_identifier", "window|is_focused",
    "window|is_maximized", "window|is_minimized", "window|is_fullscreen", "window|is_visible",
    "window|is_decorated", "window|is_enabled", "window|is_resizable", "window|is_maximizable",
    "window|is_minimizable", "window|is_closable", "window|is_always_on_top",
};

Grant local_grant(std::optional<int> scope = std::nullopt) {
    return Grant{std::nullopt, {"main"}, {}, scope};
}

Grant service_grant(const std::optional<PagePattern>& service, std::optional<int> scope = {}) {
    return Grant{service, {"main"}, {}, scope};
}

}  // namespace

const std::vector<std::string_view>& local_builtin_commands() {
    static const std::vector<std::string_view> names(kLocalBuiltins.begin(), kLocalBuiltins.end());
    return names;
}

Tables build_tables(std::string_view service_origin) {
    Tables t;
    for (std::string_view name : kLocalBuiltins) t.allowed[std::string(name)].push_back(local_grant());

    // A press-and-drag on the launcher's title strip moves the window, as on
    // any desktop title bar. The service's pages get no window control.
    t.allowed["window|start_dragging"].push_back(local_grant());

    // An origin that does not parse leaves the remote grants empty, which
    // refuses every remote page: failing closed.
    const auto service = PagePattern::parse(std::string(service_origin) + "/*");
    if (service) {
        t.allowed["open_url"] = {local_grant(kHttpsScope), local_grant(kExternalScope),
                                 service_grant(service, kExternalScope)};
        for (const char* name : {"brivane_check_update", "brivane_install_update", "brivane_restart"})
            t.allowed[name].push_back(service_grant(service));
    } else {
        t.allowed["open_url"] = {local_grant(kHttpsScope), local_grant(kExternalScope)};
    }

    t.scopes[kHttpsScope] = Scope{{{"https://*"}}, {}};
    t.scopes[kExternalScope] = Scope{{{"https://*"}, {"mailto:*"}, {"tel:*"}}, {}};
    return t;
}

}  // namespace brivane::acl
