#include "app/page_needs_policy.hpp"

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>

#include "services/url_opener.hpp"
#include "app/downloads.hpp"
#include "app/dropped_files.hpp"
#include "app/frame_witness.hpp"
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

// An origin ("https://host[:port]") of the service: https on its host or a
// subdomain.
bool is_service_origin(std::string_view origin, std::string_view service_host) {
    return is_secure_service_page(origin, service_host) && origin_of(origin) == origin;
}

bool all_of_the_service(const std::vector<std::string>& origins, std::string_view service_host) {
    for (const auto& origin : origins)
        if (!is_service_origin(origin, service_host)) return false;
    return true;
}

// The first origin of `origins` that is not the service's.
std::string first_foreign(const std::vector<std::string>& origins, std::string_view service_host) {
    for (const auto& origin : origins)
        if (!is_service_origin(origin, service_host)) return origin;
    return {};
}

// A download's address that is the service's own: https on its hosts, or a
// blob the service's document made.
bool is_service_address(std::string_view address, std::string_view service_host) {
    if (address.rfind("blob:", 0) == 0) address.remove_prefix(5);
    return is_secure_service_page(address, service_host);
}

}  // namespace

bool is_secure_service_page(std::string_view address, std::string_view service_host) {
    auto parts = url::parse(address);
    return parts && parts->scheme == "https" && is_service_host(parts->host, service_host);
}

std::string asking_origin(const std::string& page_url, const platform::FrameFacts& frames,
                          std::string_view service_host) {
    // The person's act tells who asks: a request that needs it comes from the
    // document acted in (or one of its ancestors, which share the act).
    if (!frames.activated.empty())
        return all_of_the_service(frames.activated, service_host) ? frames.activated.front() : std::string();
    // Without one, any document in the page may be asking; and a page whose
    // documents said nothing (their reports never came) vouches for nobody.
    if (frames.present.empty() || !all_of_the_service(frames.present, service_host)) return {};
    return origin_of(page_url);
}

platform::FrameFacts facts_of_named_frame(std::string_view page_url, std::string_view asking_url,
                                          bool user_initiated) {
    platform::FrameFacts facts;
    // An address without an origin (about:blank, data:) vouches for nobody.
    std::string asking = origin_of(asking_url);
    if (asking.empty()) asking = "null";
    facts.present = {asking};
    if (std::string top = origin_of(page_url); top != asking) facts.present.push_back(std::move(top));
    if (user_initiated) facts.activated = {asking};
    return facts;
}

PermissionDecision decide_permission(const platform::PermissionRequest& request,
                                     std::string_view service_host) {
    if (request.in_popup || !is_secure_service_page(request.page_url, service_host))
        return PermissionDecision::Deny;
    const bool devices = asks_for_a_device(request.kind);
    if (!devices && request.kind != PermissionKind::Notifications && request.kind != PermissionKind::ClipboardRead)
        return PermissionDecision::Deny;
    // Reading the clipboard needs the person's act in the document itself.
    if (request.kind == PermissionKind::ClipboardRead && request.frames.activated.empty())
        return PermissionDecision::Deny;
    if (!is_service_origin(asking_origin(request.page_url, request.frames, service_host), service_host))
        return PermissionDecision::Deny;
    return devices ? PermissionDecision::Ask : PermissionDecision::Allow;
}

std::optional<std::pair<std::string, PermissionKind>> PermissionMemory::key_of(
    const platform::PermissionRequest& request) const {
    if (!asks_for_a_device(request.kind)) return std::nullopt;
    std::string origin = asking_origin(request.page_url, request.frames, service_host_);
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
    if (request.in_popup || !is_secure_service_page(request.page_url, service_host)) return false;
    // The person clicked or typed in a service document, and in no other.
    if (request.frames.activated.empty() || !all_of_the_service(request.frames.activated, service_host))
        return false;
    // A foreign frame may act at the moment of the person's click elsewhere;
    // what it could then save is only the service's own.
    return all_of_the_service(request.frames.present, service_host) ||
           is_service_address(request.source_url, service_host);
}

PopupDecision decide_popup(const platform::PopupRequest& request, std::string_view service_host) {
    if (request.from_popup) {
        // A child window is a page of someone else's sign-in or payment flow:
        // whatever it opens leaves for the system browser, nothing opens here.
        return may_go_to_system(request.target_url) ? PopupDecision::OpenExternal
                                                    : PopupDecision::Refuse;
    }
    if (!is_secure_service_page(request.opener_url, service_host)) return PopupDecision::Refuse;
    // The engine opens a window only on a click or key; it must have been in
    // a service document.
    if (request.frames.activated.empty() || !all_of_the_service(request.frames.activated, service_host))
        return PopupDecision::Refuse;
    if (new_unnamed_window(request.frame_name)) {
        return may_go_to_system(request.target_url) ? PopupDecision::OpenExternal
                                                    : PopupDecision::Refuse;
    }
    auto target = url::parse(request.target_url);
    if (!target || target->scheme != "https" || !may_go_to_system(request.target_url))
        return PopupDecision::Refuse;
    return PopupDecision::OpenChild;
}

PopupSize popup_window_size(std::optional<PopupSize> requested, PopupSize work_area) {
    static constexpr int kDefaultWidth = 520, kDefaultHeight = 680, kSmallest = 100;
    PopupSize size{kDefaultWidth, kDefaultHeight};
    if (requested && requested->width > 0 && requested->height > 0) size = *requested;
    auto fit = [](int value, int most) { return std::max(kSmallest, std::min(value, std::max(kSmallest, most))); };
    return {fit(size.width, work_area.width), fit(size.height, work_area.height)};
}

bool is_local_page(std::string_view address, std::string_view local_origin) {
    auto local = url::parse(local_origin);
    if (!local) return false;
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme(address.substr(0, colon));
    for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // A scheme of the program's own is the program's whatever host follows.
    if (local->scheme != "http" && local->scheme != "https") return scheme == local->scheme;
    return origin_of(address) == origin_of(local_origin);
}

std::optional<std::string> refuse_navigation(const platform::NavigationRequest& request,
                                             std::string_view local_origin) {
    if (!is_local_page(request.target_url, local_origin)) return std::nullopt;
    if (request.by_program || request.back_forward || is_local_page(request.current_url, local_origin))
        return std::nullopt;
    return "refused: " + (request.current_url.empty() ? std::string("a page") : request.current_url) +
           " may not load the program's own page " + request.target_url;
}

std::optional<std::string> refuse_main_navigation(const platform::MainNavigation& request,
                                                  std::string_view service_host) {
    if (is_secure_service_page(request.target_url, service_host)) return std::nullopt;
    if (!is_secure_service_page(request.current_url, service_host)) return std::nullopt;
    if (request.popup_open)
        return "refused: while a pop-up of " + request.current_url + " is open, the window does not leave for " +
               request.target_url;
    if (!request.user_gesture) {
        const std::string foreign = first_foreign(request.frames.present, service_host);
        if (!foreign.empty())
            return "refused: without a click, a page holding a frame of " + foreign +
                   " does not send the window to " + request.target_url;
    }
    return std::nullopt;
}

std::string permission_question(PermissionKind kind, std::string_view product_name, const look::OwnTexts& texts,
                                std::string_view asking, std::string_view service_origin) {
    const std::string_view question = kind == PermissionKind::Camera                ? texts.wants_camera
                                      : kind == PermissionKind::MicrophoneAndCamera ? texts.wants_microphone_and_camera
                                                                                    : texts.wants_microphone;
    if (!asking.empty() && asking != service_origin) {
        auto parts = url::parse(asking);
        const std::string who = parts && !parts->host.empty() ? parts->host : std::string(asking);
        return look::fill(question, who + " in " + std::string(product_name));
    }
    return look::fill(question, product_name);
}

std::string notification_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            case '\n': out += c; break;
            default: out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c; break;
        }
    }
    return out;
}

std::string new_token() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device random;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        const auto word = static_cast<std::uint32_t>(random());
        for (int shift = 28; shift >= 0; shift -= 4) token += kHex[(word >> shift) & 0xF];
    }
    return token;
}

namespace {

// Paths cross the hooks as UTF-8 text, whatever the system's code page.
std::string utf8_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

platform::PageNeedsHooks make_page_needs_hooks(const std::string& service_origin,
                                               const std::string& product_name,
                                               const std::string& local_origin) {
    const std::string host = url::host_of(service_origin);
    const std::string own_origin = origin_of(service_origin);
    auto memory = std::make_shared<PermissionMemory>(host);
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
    hooks.question = [product_name, host, own_origin](const platform::PermissionRequest& request) {
        return permission_question(request.kind, product_name, look::own_texts(),
                                   asking_origin(request.page_url, request.frames, host), own_origin);
    };
    hooks.same_question = [host](const platform::PermissionRequest& a, const platform::PermissionRequest& b) {
        return a.kind == b.kind && asking_origin(a.page_url, a.frames, host) == asking_origin(b.page_url, b.frames, host);
    };
    hooks.accept_download = [host](const platform::DownloadRequest& request) {
        return accept_download(request, host);
    };
    hooks.download_folder = [](const std::string& desktop_dir, const std::string& home) {
        return utf8_text(
            download_folder(desktop_dir.empty() ? std::nullopt : std::optional<std::string>(desktop_dir), home));
    };
    hooks.download_temp = [](const std::string& folder) -> Result<std::string> {
        auto temp = create_download_temp(std::filesystem::u8path(folder));
        if (!temp) return fail(temp.error());
        return utf8_text(*temp);
    };
    hooks.place_download = [](const std::string& temp, const std::string& folder,
                              const std::string& suggested) -> Result<std::string> {
        auto placed = place_download(std::filesystem::u8path(temp), std::filesystem::u8path(folder), suggested);
        if (!placed) return fail(placed.error());
        return utf8_text(*placed);
    };
    hooks.on_popup_request = [host](const platform::PopupRequest& request) {
        return decide_popup(request, host);
    };
    hooks.accept_file_drop = [host](const platform::FileDropRequest& request) {
        return accept_file_drop(request, host);
    };
    hooks.read_dropped_files = [](const std::vector<std::string>& paths) { return read_dropped_files(paths); };
    hooks.refuse_navigation = [local_origin](const platform::NavigationRequest& request) {
        return refuse_navigation(request, local_origin);
    };
    hooks.refuse_main_navigation = [host](const platform::MainNavigation& request) {
        return refuse_main_navigation(request, host);
    };
    hooks.read_frame_report = [](std::string_view text) { return read_frame_report(text); };
    hooks.notification_text = [](std::string_view text) { return notification_text(text); };
    hooks.new_token = [] { return new_token(); };
    hooks.identify_saved = [](const std::string& path) { return identify_saved_download(path); };
    hooks.still_saved = [](const platform::SavedFile& file) { return still_saved_download(file); };
    hooks.notification_origins = {origin_of(service_origin)};
    return hooks;
}

}  // namespace brivane
