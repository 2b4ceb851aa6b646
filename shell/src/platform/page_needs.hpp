// What the service's pages ask of their host beyond the channel: a
// device or a notification permission, a download, a pop-up window. The
// backend reports each request here and carries out the answer; the core's
// rules (app/page_needs_policy) decide. Everything here runs on the main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "util/result.hpp"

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
    std::string frame_name;  // a link's target; empty for window.open, whose name the engine does not report
    bool from_popup = false; // the asking webview is itself a pop-up child
};

// Files a person dropped from the desktop onto a webview's page.
struct FileDropRequest {
    std::string page_url;  // the top-level page the files were dropped on
    bool in_popup = false;
};

// One dropped file as the page is to receive it: its name without a folder
// and its whole content.
struct DroppedFile {
    std::string name;
    std::string bytes;
};

// What the person reads, the same on every platform.
inline constexpr const char* kAllowLabel = "Allow";
inline constexpr const char* kDenyLabel = "Don't allow";
inline constexpr const char* kSavedTitle = "Saved to Downloads";
inline constexpr const char* kOpenLabel = "Open";
inline constexpr const char* kShowInFolderLabel = "Show in folder";

struct PageNeedsHooks {
    std::function<PermissionDecision(const PermissionRequest&)> on_permission_request;
    // The person's answer to an Ask, so the next request gets it without a dialog.
    std::function<void(const PermissionRequest&, bool allowed)> on_permission_answer;
    // The question the native dialog asks ("Brivane wants to use your microphone").
    std::function<std::string(PermissionKind)> question;
    std::function<bool(const DownloadRequest&)> accept_download;
    // The folder an accepted download goes to, from the desktop's download
    // folder ("" when it names none) and the home folder.
    std::function<std::string(const std::string& desktop_download_dir, const std::string& home)>
        download_folder;
    // A new hidden file in `folder` for the engine to write the download into.
    std::function<Result<std::string>(const std::string& folder)> download_temp;
    // Gives the complete temporary file its final, never overwriting name
    // from the page's suggestion; returns the final path. On failure the
    // temporary file is gone.
    std::function<Result<std::string>(const std::string& temp, const std::string& folder,
                                      const std::string& suggested)>
        place_download;
    std::function<PopupDecision(const PopupRequest&)> on_popup_request;
    // Whether files dropped from the desktop are handed to the page (the
    // engine gives a page none of their content by itself).
    std::function<bool(const FileDropRequest&)> accept_file_drop;
    // The content of dropped files, bounded; the paths come from the
    // desktop's drop, never from a page. Blocks: called on a worker thread.
    std::function<std::vector<DroppedFile>(const std::vector<std::string>& paths)> read_dropped_files;
    // Origins whose pages may show desktop notifications from the start.
    std::vector<std::string> notification_origins;
};

}  // namespace brivane::platform
