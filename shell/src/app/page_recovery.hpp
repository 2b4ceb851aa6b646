// What the window does when the engine process behind its page ends (a
// crash, the memory limit, a kill from outside): load the page again at once,
// and when that keeps failing, show the launcher's "Something went wrong"
// screen instead of reloading for ever.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "platform/platform.hpp"

namespace brivane {

// The decision for one window, a plain value with no engine behind it.
class RecoveryPolicy {
public:
    using Clock = std::chrono::steady_clock;

    // Endings this close together count as the page failing over and over.
    static constexpr int kEndingsToGiveUp = 3;
    static constexpr std::chrono::seconds kWindow{60};

    enum class Step {
        Reload,           // load `address` now and tell the person
        ShowErrorScreen,  // load `address`: the launcher's error screen
        Stop,             // even the error screen cannot stay up: leave it
    };
    struct Decision {
        Step step;
        std::string address;
    };

    // `start_url` is the window's launcher address as at start-up.
    RecoveryPolicy(std::string start_url, std::string service_host);

    // The page at `page_url` lost its process at `now`. A service page is
    // loaded again at its own address; any other page (the launcher, a page
    // elsewhere, none) starts over at the launcher. The third ending within
    // a minute gives up: the error screen. After that the endings count
    // afresh, and three more within a minute stop all loading, so an engine
    // that cannot keep any page alive never makes the window spin.
    Decision page_process_ended(const std::string& page_url, Clock::time_point now);

    // A document committed in the window. Once the person has moved on from
    // the error screen (its Try again opens the chat page), recovery starts
    // over.
    void page_committed(const std::string& url);

    const std::string& error_screen_url() const { return error_screen_url_; }
    bool gave_up() const { return gave_up_; }

private:
    std::string start_url_;
    std::string error_screen_url_;
    std::string service_host_;
    std::deque<Clock::time_point> endings_;
    bool gave_up_ = false;
};

// The launcher address that opens straight on its error screen.
std::string error_screen_address(const std::string& start_url);

// A script for the reloaded page: a short notice at the top of the page area
// that says the page stopped working and was loaded again, in the page's
// language (English, German or French, as the offline banner chooses), gone
// after a few seconds.
const std::string& recovery_notice_script();

// The hook the backend calls: keeps one policy per window, writes one line
// on standard error per ending, and shows the notice in the reloaded page
// once it has loaded.
class PageRecovery {
public:
    // `start_urls`: each window's launcher address by window label.
    PageRecovery(std::map<std::string, std::string> start_urls, std::string service_host);

    std::optional<std::string> process_ended(platform::WebView& webview, platform::ProcessEnd why);
    void page_loaded(platform::WebView& webview, const std::string& url, platform::LoadStage stage);

private:
    struct WindowState {
        RecoveryPolicy policy;
        bool notice_due = false;
    };
    WindowState& state_of(const std::string& label);

    std::map<std::string, std::string> start_urls_;
    std::string service_host_;
    std::map<std::string, WindowState> windows_;
};

}  // namespace brivane
