// The settings record: every value the program runs with, fixed at build time,
// built once at start-up and read-only afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brivane {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};

enum class TitleBarStyle { Visible, Transparent, Overlay };

struct WindowSettings {
    std::string label;
    std::string url;  // relative to the local application origin
    std::string title;
    double width = 0, height = 0;
    double min_width = 0, min_height = 0;
    bool center = false;
    Rgba background;
    // macOS-only window options; other platforms keep their standard title bar.
    TitleBarStyle title_bar_style = TitleBarStyle::Visible;
    bool hidden_title = false;
    bool accept_first_mouse = false;
    bool allow_link_preview = true;
    // Window-layer defaults that are part of the behaviour.
    bool resizable = true;
    bool decorations = true;
    bool zoom_hotkeys_enabled = false;  // the pages zoom themselves
    bool incognito = false;             // cookies and storage survive a restart
    bool drag_drop_enabled = true;
};

enum class InstallMode { Passive, BasicUi, Quiet };

struct UpdaterSettings {
    std::vector<std::string> endpoints;
    std::string pubkey;  // Base64 of a minisign public-key file
    InstallMode install_mode = InstallMode::Passive;
};

struct Settings {
    std::string product_name;
    std::string version;
    // When this version was cut (RFC 3339), set beside the version and not
    // at build time: an update signed before it is an older release.
    std::string release_time;
    std::string identifier;
    std::string package_name;
    std::string package_authors;
    std::string package_description;
    std::string service_origin;
    std::string status_page_url;
    std::string package_kind;  // the package this copy ships in: "nsis", "msi" (package_stamp); empty for none
    std::vector<WindowSettings> windows;
    UpdaterSettings updater;
    // Page security: no content security policy, no extra headers.
    std::string content_security_policy;
};

// The one settings record of this build.
const Settings& settings();

// The host of service_origin ("chat.brivane.ai").
const std::string& service_host();

}  // namespace brivane
