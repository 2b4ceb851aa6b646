/*
 * Turns the end of a page's process into the next address for its window. process_ended looks up
 * the window's state by label, asks its RecoveryPolicy about the page address and the current
 * time, and returns the address to load, or nothing to stop. page_loaded closes the circle: it
 * reports committed addresses to the policy, which may start counting afresh, and shows the notice
 * that process_ended left due.
 */
#include "app/page_recovery.hpp"

#include <utility>

#include "app/recovery_notice.js.hpp"
#include "util/diagnostics.hpp"
#include "util/service_host.hpp"

namespace brivane {

// A start address that already has a query gets "&", so "a?x=1" becomes "a?x=1&problem=crashed"
// and "a" becomes "a?problem=crashed".
std::string error_screen_address(const std::string& start_url) {
    return start_url + (start_url.find('?') == std::string::npos ? "?" : "&") + "problem=crashed";
}

// The error address is built from the member, since the parameter has been moved from by then;
// this needs start_url_ declared before error_screen_url_.
RecoveryPolicy::RecoveryPolicy(std::string start_url, std::string service_host)
    : start_url_(std::move(start_url)),
      error_screen_url_(error_screen_address(start_url_)),
      service_host_(std::move(service_host)) {}

// Endings at 0, 20 and 59 seconds give up at the third. With the third at 60 seconds, the first
// has just dropped out, two remain and the page is reloaded.
RecoveryPolicy::Decision RecoveryPolicy::page_process_ended(const std::string& page_url,
                                                            Clock::time_point now) {
    while (!endings_.empty() && now - endings_.front() >= kWindow) endings_.pop_front();
    endings_.push_back(now);
    const bool too_many = endings_.size() >= static_cast<std::size_t>(kEndingsToGiveUp);
    if (gave_up_) {
        if (too_many) return {Step::Stop, {}};
        return {Step::ShowErrorScreen, error_screen_url_};
    }
    if (too_many) {
        gave_up_ = true;
        // The error screen gets a count of its own: without this, its first ending would already
        // read as too many and stop.
        endings_.clear();
        return {Step::ShowErrorScreen, error_screen_url_};
    }
    // Only the service's own pages come back at their address: a page
    // elsewhere that took its process down is not opened again by itself.
    if (is_service_page(page_url, service_host_)) return {Step::Reload, page_url};
    return {Step::Reload, start_url_};
}

// The error screen's own commit must not reset anything, or a screen that keeps failing would
// never reach Stop. Before giving up, commits leave the count alone too, so a reload does not wipe
// the endings that led to it.
void RecoveryPolicy::page_committed(const std::string& url) {
    if (!gave_up_ || url == error_screen_url_) return;
    gave_up_ = false;
    endings_.clear();
}

const std::string& recovery_notice_script() {
    static const std::string script(kRecoveryNoticeScript);
    return script;
}

PageRecovery::PageRecovery(std::map<std::string, std::string> start_urls, std::string service_host)
    : start_urls_(std::move(start_urls)), service_host_(std::move(service_host)) {}

// The returned reference stays good while other windows are added, because map entries do not
// move.
PageRecovery::WindowState& PageRecovery::state_of(const std::string& label) {
    auto it = windows_.find(label);
    if (it != windows_.end()) return it->second;
    // A window the settings do not list starts over where `main` would.
    auto start = start_urls_.find(label);
    std::string start_url = start != start_urls_.end() ? start->second
                            : start_urls_.empty()      ? std::string()
                                                       : start_urls_.begin()->second;
    return windows_.emplace(label, WindowState{RecoveryPolicy(std::move(start_url), service_host_)})
        .first->second;
}

namespace {

const char* reason_text(platform::ProcessEnd why) {
    switch (why) {
        case platform::ProcessEnd::Crashed: return "crashed";
        case platform::ProcessEnd::MemoryLimit: return "went over its memory limit";
        case platform::ProcessEnd::Requested: return "was ended";
    }
    return "ended";
}

}  // namespace

std::optional<std::string> PageRecovery::process_ended(platform::WebView& webview,
                                                       platform::ProcessEnd why) {
    WindowState& state = state_of(webview.window().label());
    const std::string page = webview.url();
    const auto decision = state.policy.page_process_ended(page, RecoveryPolicy::Clock::now());
    const std::string prefix = "the page of window " + webview.window().label() + " " + reason_text(why);
    switch (decision.step) {
        case RecoveryPolicy::Step::Reload:
            write_error_line(prefix + "; loading " + decision.address + " again");
            state.notice_due = true;
            return decision.address;
        case RecoveryPolicy::Step::ShowErrorScreen:
            write_error_line(prefix + " " + std::to_string(RecoveryPolicy::kEndingsToGiveUp) +
                             " times within a minute; showing the error screen");
            // A notice may still be due from a reload that ended before it finished loading; it
            // must not appear over the error screen.
            state.notice_due = false;
            return decision.address;
        case RecoveryPolicy::Step::Stop:
            write_error_line(prefix + " and the error screen cannot stay up; loading nothing more");
            state.notice_due = false;
            return std::nullopt;
    }
    return std::nullopt;
}

void PageRecovery::page_loaded(platform::WebView& webview, const std::string& url,
                               platform::LoadStage stage) {
    WindowState& state = state_of(webview.window().label());
    if (stage == platform::LoadStage::Started) {
        state.policy.page_committed(url);
        return;
    }
    if (!state.notice_due) return;
    // Cleared before the script runs, so later loads in this window do not repeat the notice.
    state.notice_due = false;
    (void)webview.evaluate(recovery_notice_script());
}

}  // namespace brivane
