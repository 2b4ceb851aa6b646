// What the documents of one view have said about themselves since its top
// document committed: which origins are present and where the person last
// clicked or typed. The engine names no asking frame for a permission, a
// download or a pop-up; a small script of the program's own world, which
// runs in every frame where no page script can reach it, reports each
// document's origin (with its ancestors') when it starts and on every click
// or key the person makes in it. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/page_needs.hpp"

namespace brivane {

// How long a click or key counts as the person's act behind a request: at
// least as long as the engine's own user activation lasts.
inline constexpr std::int64_t kActivationMs = 5000;

class FrameWitness {
public:
    // A new top document: nothing of the old one counts.
    void committed();
    void report(const platform::FrameReport& report, std::int64_t now_ms);
    platform::FrameFacts facts(std::int64_t now_ms) const;

private:
    struct Activation {
        std::vector<std::string> origins;
        std::int64_t at_ms = 0;
    };
    std::vector<std::string> present_;
    std::vector<Activation> activations_;
};

// A document's report as the frame script sends it:
// {"kind":"document"|"activation","origins":["https://a", ...],"popup":false}.
// Nothing for anything else; the text is bounded before it is read.
std::optional<platform::FrameReport> read_frame_report(std::string_view text);

// A report from an engine whose frame script runs in the page's own world
// (WebView2 has no world of the program's own). The script takes the
// engine's posting function and reads the document's origins before any
// page script runs, and holds the run's secret `key` where no page script
// can read it; it posts "<key> <report>". Anything without the key is the
// page's own text. The engine names the document that posted: when that
// address has an origin, the report's own origin must be it. `top`: it came
// through the top document's channel, so it names no ancestor; a child
// frame's names at least one.
std::optional<platform::FrameReport> read_posted_frame_report(std::string_view message, std::string_view key,
                                                              std::string_view source_url, bool top);

// What a frame's navigation as the engine starts it tells before its
// document can report: a document of the target's origin will be in the
// page. Nothing for an address without an http(s) origin (about:blank,
// data:, blob:), whose document reports itself.
std::optional<platform::FrameReport> frame_navigation_report(std::string_view target_url);

}  // namespace brivane
