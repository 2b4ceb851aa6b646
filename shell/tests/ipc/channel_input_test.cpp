// What the channel does with a call's text before parsing it, and how it
// reports the calls it drops.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ipc/call_text.hpp"
#include "ipc/unanswered_log.hpp"

namespace brivane::ipc {
namespace {

TEST(CallText, LoneSurrogatesBecomeReplacementCharactersAndPairsStay) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {R"(["\ud83d\ude00"])", R"(["\ud83d\ude00"])"},   // a pair
        {R"(["\ud800"])", R"(["\ufffd"])"},                // lone high
        {R"(["\uDC00x"])", R"(["\ufffdx"])"},              // lone low, upper-case digits
        {R"(["\ud800\u0041"])", R"(["\ufffd\u0041"])"},    // high, then no low
        {R"(["\ud800\ud800\udc00"])", R"(["\ufffd\ud800\udc00"])"},
        {R"(["\\ud800"])", R"(["\\ud800"])"},              // an escaped backslash, then text
        {R"(["\ud80"])", R"(["\ud80"])"},                  // not an escape: the parser judges it
        {R"({"\ud800":1})", R"({"\ufffd":1})"},            // in a name too
    };
    for (const auto& [in, want] : rows) {
        auto got = bounded_call_text(in);
        ASSERT_TRUE(got) << in;
        EXPECT_EQ(*got, want) << in;
    }
}

TEST(CallText, SizeAndNestingAreBoundedOutsideStringsOnly) {
    EXPECT_TRUE(bounded_call_text(std::string(64, '[') + std::string(64, ']')));
    EXPECT_EQ(bounded_call_text(std::string(65, '[')).error(),
              "Invalid command call: nested deeper than 64 levels");
    // Brackets that close bring the depth back; those in strings do not count.
    std::string wide;
    for (int i = 0; i < 1000; ++i) wide += "[[]],";
    EXPECT_TRUE(bounded_call_text("[" + wide + "1]"));
    EXPECT_TRUE(bounded_call_text("[\"" + std::string(1000, '[') + "\\\"{{{\"]"));
    EXPECT_EQ(bounded_call_text(std::string(11, ' '), 10).error(),
              "Invalid command call: larger than 10 bytes");
}

TEST(UnansweredLog, OneLinePerCausePerIntervalWithTheCountKeptQuiet) {
    std::vector<std::string> lines;
    auto now = std::chrono::steady_clock::time_point{};
    UnansweredLog log([&](std::string_view line) { lines.emplace_back(line); }, std::chrono::seconds(10),
                [&] { return now; });
    for (int i = 0; i < 1000; ++i) log.note("with a wrong key");
    log.note("from nowhere");
    now += std::chrono::seconds(9);
    log.note("with a wrong key");
    now += std::chrono::seconds(1);
    log.note("with a wrong key");
    log.note("with a wrong key");
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "ipc: dropped a call with a wrong key",
                         "ipc: dropped a call from nowhere",
                         "ipc: dropped a call with a wrong key (and 1000 more since the last such line)",
                     }));
}

}  // namespace
}  // namespace brivane::ipc
