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

}  // namespace brivane
