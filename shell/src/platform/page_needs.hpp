// What the service's pages ask of their host beyond the channel: a
// device or a notification permission, a download, a pop-up window. The
// backend reports each request here and carries out the answer; the core's
// rules (app/page_needs_policy) decide. Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// What the program's own script world, which runs in every frame where no
// page script can reach it, tells of the documents inside a view's top
// document. The engine does not say which frame asks for a permission, a
// download or a pop-up, so the rules judge by these facts. Each document
// reports its origin followed by its ancestors' origins.
struct FrameFacts {
    // The origins of every document seen in the top document since it
    // committed, the top document's own included.
    std::vector<std::string> present;
    // The origins of the documents (and their ancestors) the person clicked
    // or typed in within the last few seconds; empty when none.
    std::vector<std::string> activated;
};

struct PermissionRequest {
    PermissionKind kind = PermissionKind::Other;
    std::string page_url;   // the asking webview's top-level page, as the engine reports it
    bool in_popup = false;  // the webview is a pop-up child window, not a window of the program
    FrameFacts frames;
};

struct DownloadRequest {
    std::string page_url;  // the top-level page of the webview that started it ("" when none)
    bool in_popup = false;
    std::string source_url;  // the address the download comes from
    FrameFacts frames;
};

// A navigation of some frame of a view, judged before it starts.
struct NavigationRequest {
    std::string current_url;    // the view's committed top document ("" before the first)
    std::string target_url;
    bool by_program = false;    // the program itself loads the address (its start, a recovery)
    bool back_forward = false;  // a step back or forward in the view's own history
};

// A navigation of a view's top document, judged as it starts and at each
// redirect.
struct MainNavigation {
    std::string current_url;  // the committed top document it would replace
    std::string target_url;
    bool user_gesture = false;  // the engine saw a click or key behind it
    bool popup_open = false;    // a pop-up child window of this view is open
    FrameFacts frames;          // of the document it would replace
};

// A saved download as the program wrote it: the file its notification's
// actions may open, only while it is still that file.
struct SavedFile {
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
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
    FrameFacts frames;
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

// One report of a document about itself.
struct FrameReport {
    enum class Kind { Document, Activation } kind = Kind::Document;
    std::vector<std::string> origins;  // its own, then its ancestors'
    bool in_popup = false;            // the document is in a pop-up child window
};

struct PageNeedsHooks {
    std::function<PermissionDecision(const PermissionRequest&)> on_permission_request;
    // The person's answer to an Ask, so the next request gets it without a dialog.
    std::function<void(const PermissionRequest&, bool allowed)> on_permission_answer;
    // The question the native dialog asks ("Brivane wants to use your
    // microphone"), naming who asks when it is not the service's own origin.
    std::function<std::string(const PermissionRequest&)> question;
    // Whether two requests are the same question (the same asker and kind):
    // a second one waits for the answer to the first.
    std::function<bool(const PermissionRequest&, const PermissionRequest&)> same_question;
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
    // Why a navigation may not happen; nothing when it may. The first is
    // asked of every frame's navigation, the second of the top document's.
    std::function<std::optional<std::string>(const NavigationRequest&)> refuse_navigation;
    std::function<std::optional<std::string>(const MainNavigation&)> refuse_main_navigation;
    // What the documents' reports (a short JSON text from the program's own
    // script world) say; nothing for a report that makes no sense.
    std::function<std::optional<FrameReport>(std::string_view)> read_frame_report;
    // A page notification's title or body as the desktop's notification
    // server is to show it: text, never markup.
    std::function<std::string(std::string_view)> notification_text;
    // A new token no other program can guess, naming one notification of
    // this run on the session bus.
    std::function<std::string()> new_token;
    // The saved download at `path` as it is now, and whether it still is.
    std::function<std::optional<SavedFile>(const std::string& path)> identify_saved;
    std::function<bool(const SavedFile&)> still_saved;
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
