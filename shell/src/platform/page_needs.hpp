// What the service's pages ask of their host beyond the command surface: a
// device or a notification permission, a download, a pop-up window. The
// backend reports each request here and carries out the answer; the core's
// rules (lib/page_needs) decide. Everything here runs on the main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace brivane::platform {

enum class PermissionKind {
    Microphone,
    Camera,
    MicrophoneAndCamera,
    Notifications,
    ClipboardRead,
    Geolocation,
    Other,  // every kind the program has no use for
};

enum class PermissionDecision {
    Allow,
    Deny,
    Ask,  // the person decides in a native dialog
};

struct PermissionRequest {
    PermissionKind kind = PermissionKind::Other;
    std::string page_url;   // the asking webview's top-level page, as the engine reports it
    bool in_popup = false;  // the webview is a pop-up child window, not a window of the program
};

struct DownloadRequest {
    std::string page_url;  // the top-level page of the webview that started it ("" when none)
    bool in_popup = false;
};

enum class PopupDecision {
    Refuse,        // open nothing
    OpenChild,     // a related child window sharing the session
    OpenExternal,  // the address goes to the system's default handler
};

struct PopupRequest {
    std::string opener_url;  // the top-level page of the webview asking
    std::string target_url;  // the address the pop-up is to load
    std::string frame_name;  // the window name given to window.open or the link's target
    bool from_popup = false; // the asking webview is itself a pop-up child
};

struct PageNeedsHooks {
    std::function<PermissionDecision(const PermissionRequest&)> on_permission_request;
    // The person's answer to an Ask, so the next request gets it without a dialog.
    std::function<void(const PermissionRequest&, bool allowed)> on_permission_answer;
    std::function<bool(const DownloadRequest&)> accept_download;
    std::function<PopupDecision(const PopupRequest&)> on_popup_request;
    // Origins whose pages may show desktop notifications from the start.
    std::vector<std::string> notification_origins;
};

}  // namespace brivane::platform
