// The program's answers to what pages ask of their host beyond the
// channel: device and notification permissions, downloads, pop-up windows
// and where a window may go. Only documents of the service's own origins in
// a service page get anything, judged by the document that asks as far as
// the documents' own reports tell (app/frame_witness); a foreign frame, a
// foreign page or a request nobody can be held to is refused without a
// question. Decisions live for the run: nothing is written anywhere.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "look/own_texts.hpp"
#include "platform/page_needs.hpp"

namespace brivane {

// An https page on the service host or one of its subdomains.
bool is_secure_service_page(std::string_view url, std::string_view service_host);

// The origin of the document that asks: the one the person acted in last
// when there is one, otherwise the top page's. Empty when the facts name a
// document of another origin than the service's that could be asking.
std::string asking_origin(const std::string& page_url, const platform::FrameFacts& frames,
                          std::string_view service_host);

// The facts for an engine that names the frame asking (the Windows engine
// gives its address and whether the person started the request): that
// frame's document and the top page's are present, and the asking one was
// acted in when the person started it.
platform::FrameFacts facts_of_named_frame(std::string_view page_url, std::string_view asking_url,
                                          bool user_initiated);

// Microphone and camera are asked of the person; notifications are granted;
// reading the clipboard is granted to a service document the person just
// clicked or typed in; geolocation and everything else are denied. A page
// that is not a top-level service page in one of the program's own windows,
// or a request that may come from a document of another origin, gets a
// denial whatever it asks.
platform::PermissionDecision decide_permission(const platform::PermissionRequest& request,
                                               std::string_view service_host);

// The person's answers for this run, by asking origin and device kind.
class PermissionMemory {
public:
    explicit PermissionMemory(std::string service_host) : service_host_(std::move(service_host)) {}
    std::optional<bool> recall(const platform::PermissionRequest& request) const;
    void remember(const platform::PermissionRequest& request, bool allowed);

private:
    std::optional<std::pair<std::string, platform::PermissionKind>> key_of(
        const platform::PermissionRequest& request) const;
    std::string service_host_;
    std::map<std::pair<std::string, platform::PermissionKind>, bool> answers_;
};

// Downloads are saved only when the person just clicked or typed in a
// service document of a service page; while the page holds a document of
// another origin, only the service's own addresses are saved. A foreign
// page, a foreign frame or script alone writes nothing.
bool accept_download(const platform::DownloadRequest& request, std::string_view service_host);

// A pop-up a service page opens for an https address becomes a child window
// (sign-in and payment flows); a "_blank" link and whatever a child window
// opens go to the system browser when the address may go there; everything
// else opens nothing. `frame_name` is the link's target; window.open calls
// come without one (the bridge keeps their "_blank" calls from the engine).
// A pop-up needs the person's click or key in a service document: a foreign
// frame opens nothing.
platform::PopupDecision decide_popup(const platform::PopupRequest& request,
                                     std::string_view service_host);

// The client size of a pop-up child window, in pixels: what the page asked
// for (window.open's width and height) when it gave both, else 520 × 680; in
// either case no smaller than 100 × 100 and no larger than the screen's work
// area, so that the window is usable and whole on the screen.
struct PopupSize {
    int width = 0;
    int height = 0;
    bool operator==(const PopupSize&) const = default;
};
PopupSize popup_window_size(std::optional<PopupSize> requested, PopupSize work_area);

// Whether `address` is one of the program's own pages (`local_origin` is the
// backend's: a scheme of the program's own, or an http origin).
bool is_local_page(std::string_view address, std::string_view local_origin);

// Only the program's own pages, their history and the program itself load
// the program's pages; a web page or one of its frames gets nothing. The
// reason for standard error, or nothing when it may go.
std::optional<std::string> refuse_navigation(const platform::NavigationRequest& request,
                                             std::string_view local_origin);

// Where a service page's window may go: anywhere on the service; elsewhere
// not while a pop-up it opened is open (a pop-up cannot send its opener to
// another site), and not without a click or key while a document of another
// origin is in the page (a foreign frame cannot send the window away on its
// own). Pages that are not the service's keep no such rule.
std::optional<std::string> refuse_main_navigation(const platform::MainNavigation& request,
                                                  std::string_view service_host);

// "<product> wants to use your microphone" (camera, microphone and camera)
// in the language of `texts`; "<host> in <product> wants ..." when the asking
// document is of another service origin than the program's own.
std::string permission_question(platform::PermissionKind kind, std::string_view product_name,
                                const look::OwnTexts& texts, std::string_view asking_origin = {},
                                std::string_view service_origin = {});

// A notification's title or body for the desktop's notification server,
// which may read markup: the text escaped, control characters but line
// breaks made spaces.
std::string notification_text(std::string_view text);

// 128 random bits in hex: a notification's name on the session bus.
std::string new_token();

// The hooks the backend calls, bound to the service origin and to one
// PermissionMemory for the run.
platform::PageNeedsHooks make_page_needs_hooks(const std::string& service_origin,
                                               const std::string& product_name,
                                               const std::string& local_origin = "brivane://localhost");

}  // namespace brivane
