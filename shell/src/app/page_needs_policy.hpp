// The program's answers to what pages ask of their host beyond the
// channel: device and notification permissions, downloads and pop-up
// windows. Only the service's own top-level pages get anything; every other
// page is refused without a question. Decisions live for the run: nothing is
// written anywhere.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/page_needs.hpp"

namespace brivane {

// An https page on the service host or one of its subdomains.
bool is_secure_service_page(std::string_view url, std::string_view service_host);

// Microphone and camera are asked of the person; notifications and reading
// the clipboard are granted; geolocation and everything else are denied. A
// page that is not a top-level service page in one of the program's own
// windows gets a denial whatever it asks.
platform::PermissionDecision decide_permission(const platform::PermissionRequest& request,
                                               std::string_view service_host);

// The person's answers for this run, by page origin and device kind.
class PermissionMemory {
public:
    std::optional<bool> recall(const platform::PermissionRequest& request) const;
    void remember(const platform::PermissionRequest& request, bool allowed);

private:
    static std::optional<std::pair<std::string, platform::PermissionKind>> key_of(
        const platform::PermissionRequest& request);
    std::map<std::pair<std::string, platform::PermissionKind>, bool> answers_;
};

// Downloads are saved only when a service page started them; a foreign page
// (or none at all) writes nothing.
bool accept_download(const platform::DownloadRequest& request, std::string_view service_host);

// A pop-up a service page opens for an https address becomes a child window
// (sign-in and payment flows); a "_blank" link and whatever a child window
// opens go to the system browser when the address may go there; everything
// else opens nothing. `frame_name` is the link's target; window.open calls
// come without one (the bridge keeps their "_blank" calls from the engine).
platform::PopupDecision decide_popup(const platform::PopupRequest& request,
                                     std::string_view service_host);

// "<product> wants to use your microphone" (camera, microphone and camera).
std::string permission_question(platform::PermissionKind kind, std::string_view product_name);

// The hooks the backend calls, bound to the service origin and to one
// PermissionMemory for the run.
platform::PageNeedsHooks make_page_needs_hooks(const std::string& service_origin,
                                               const std::string& product_name);

}  // namespace brivane
