#include "app/page_needs_policy.hpp"

#include <memory>

#include "services/url_opener.hpp"
#include "app/downloads.hpp"
#include "app/dropped_files.hpp"
#include "util/service_host.hpp"
#include "util/url.hpp"

namespace brivane {
namespace {

using platform::PermissionDecision;
using platform::PermissionKind;
using platform::PopupDecision;

bool asks_for_a_device(PermissionKind kind) {
    return kind == PermissionKind::Microphone || kind == PermissionKind::Camera ||
           kind == PermissionKind::MicrophoneAndCamera;
}

// "https://host" or "https://host:port" of an address; empty when it has no host.
std::string origin_of(std::string_view address) {
    auto parts = url::parse(address);
    if (!parts || parts->host.empty()) return {};
    std::string origin = parts->scheme + "://" + parts->host;
    if (parts->port && *parts->port != url::default_port(parts->scheme))
        origin += ":" + std::to_string(*parts->port);
    return origin;
}

// The engine names the target only for links; a window.open call arrives
// without a name, and the bridge has already sent its "_blank" calls to the
// system browser. So "_blank" is a link's new window; anything else, named
// or not, is a page's own pop-up.
bool new_unnamed_window(std::string_view name) { return name == "_blank"; }

bool may_go_to_system(std::string_view address) { return services::safe_for_system_handler(address); }

}  // namespace

bool is_secure_service_page(std::string_view address, std::string_view service_host) {
    auto parts = url::parse(address);
    return parts && parts->scheme == "https" && is_service_host(parts->host, service_host);
}

PermissionDecision decide_permission(const platform::PermissionRequest& request,
                                     std::string_view service_host) {
    if (request.in_popup || !is_secure_service_page(request.page_url, service_host))
        return PermissionDecision::Deny;
    if (asks_for_a_device(request.kind)) return PermissionDecision::Ask;
    if (request.kind == PermissionKind::Notifications || request.kind == PermissionKind::ClipboardRead)
        return PermissionDecision::Allow;
    return PermissionDecision::Deny;
}

std::optional<std::pair<std::string, PermissionKind>> PermissionMemory::key_of(
    const platform::PermissionRequest& request) {
    if (!asks_for_a_device(request.kind)) return std::nullopt;
    std::string origin = origin_of(request.page_url);
    if (origin.empty()) return std::nullopt;
    return std::make_pair(std::move(origin), request.kind);
}

std::optional<bool> PermissionMemory::recall(const platform::PermissionRequest& request) const {
    auto key = key_of(request);
    if (!key) return std::nullopt;
    auto it = answers_.find(*key);
    if (it == answers_.end()) return std::nullopt;
    return it->second;
}

void PermissionMemory::remember(const platform::PermissionRequest& request, bool allowed) {
    if (auto key = key_of(request)) answers_[*key] = allowed;
}

bool accept_download(const platform::DownloadRequest& request, std::string_view service_host) {
    return is_secure_service_page(request.page_url, service_host);
}

PopupDecision decide_popup(const platform::PopupRequest& request, std::string_view service_host) {
    if (request.from_popup) {
        // A child window is a page of someone else's sign-in or payment flow:
        // whatever it opens leaves for the system browser, nothing opens here.
        return may_go_to_system(request.target_url) ? PopupDecision::OpenExternal
                                                    : PopupDecision::Refuse;
    }
    if (!is_secure_service_page(request.opener_url, service_host)) return PopupDecision::Refuse;
    if (new_unnamed_window(request.frame_name)) {
        return may_go_to_system(request.target_url) ? PopupDecision::OpenExternal
                                                    : PopupDecision::Refuse;
    }
    auto target = url::parse(request.target_url);
    if (!target || target->scheme != "https" || !may_go_to_system(request.target_url))
        return PopupDecision::Refuse;
    return PopupDecision::OpenChild;
}

std::string permission_question(PermissionKind kind, std::string_view product_name) {
    const char* what = kind == PermissionKind::Camera                ? "your camera"
                       : kind == PermissionKind::MicrophoneAndCamera ? "your microphone and camera"
                                                                     : "your microphone";
    return std::string(product_name) + " wants to use " + what;
}

platform::PageNeedsHooks make_page_needs_hooks(const std::string& service_origin,
                                               const std::string& product_name) {
    const std::string host = url::host_of(service_origin);
    auto memory = std::make_shared<PermissionMemory>();
    platform::PageNeedsHooks hooks;
    hooks.on_permission_request = [host, memory](const platform::PermissionRequest& request) {
        const PermissionDecision decision = decide_permission(request, host);
        if (decision != PermissionDecision::Ask) return decision;
        if (auto answer = memory->recall(request))
            return *answer ? PermissionDecision::Allow : PermissionDecision::Deny;
        return PermissionDecision::Ask;
    };
    hooks.on_permission_answer = [host, memory](const platform::PermissionRequest& request, bool allowed) {
        // Only answers to a question this program asked are kept.
        if (decide_permission(request, host) == PermissionDecision::Ask) memory->remember(request, allowed);
    };
    hooks.question = [product_name](PermissionKind kind) { return permission_question(kind, product_name); };
    hooks.accept_download = [host](const platform::DownloadRequest& request) {
        return accept_download(request, host);
    };
    hooks.download_folder = [](const std::string& desktop_dir, const std::string& home) {
        return download_folder(desktop_dir.empty() ? std::nullopt : std::optional<std::string>(desktop_dir), home)
            .string();
    };
    hooks.download_temp = [](const std::string& folder) -> Result<std::string> {
        auto temp = create_download_temp(folder);
        if (!temp) return fail(temp.error());
        return temp->string();
    };
    hooks.place_download = [](const std::string& temp, const std::string& folder,
                              const std::string& suggested) -> Result<std::string> {
        auto placed = place_download(temp, folder, suggested);
        if (!placed) return fail(placed.error());
        return placed->string();
    };
    hooks.on_popup_request = [host](const platform::PopupRequest& request) {
        return decide_popup(request, host);
    };
    hooks.accept_file_drop = [host](const platform::FileDropRequest& request) {
        return accept_file_drop(request, host);
    };
    hooks.read_dropped_files = [](const std::vector<std::string>& paths) { return read_dropped_files(paths); };
    hooks.notification_origins = {origin_of(service_origin)};
    return hooks;
}

}  // namespace brivane
