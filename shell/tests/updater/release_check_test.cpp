/*
 * Holds an update package's signed trusted comment against the version on offer, the release time
 * of the running version and the present time. Each row of the main table goes through
 * check_release and is either accepted or refused with a message that starts as given. The rows
 * share one fixed release time and one fixed "now", so no result depends on the real clock. The
 * other tests cover what those verdicts and messages are made of: finding version triples in file
 * names, and turning date texts into Unix seconds and back.
 */
#include <gtest/gtest.h>

#include "updater/datetime.hpp"
#include "updater/release_check.hpp"

namespace brivane::updater {
namespace {

constexpr std::int64_t kReleased = 1797336000;  // 2026-12-15T12:00:00Z
// Seven days after the release, 2026-12-22T12:00:00Z. The latest accepted signing time is kNow +
// 86400; one second more is refused.
constexpr std::int64_t kNow = kReleased + 7 * 86400;

// Dereferences the parse result unchecked, so the text must be a strict semantic version.
SemVer v(const char* text) { return *parse_semver(text); }

TEST(ReleaseCheck, WeighsTheTrustedCommentAgainstTheOffer) {
    const std::string kNoTime =
        "the update package's signature has no `timestamp:<unix seconds>` in its trusted comment";
    // The two sides of the lower limit: exactly the skew before the release still passes, one
    // second earlier does not. The expected message shows the second as 10:59:59Z against a
    // release at 12:00:00Z, so the skew is 3600 seconds.
    const std::string hour_early = std::to_string(kReleased - kReleaseClockSkewSeconds);
    const std::string too_early = std::to_string(kReleased - kReleaseClockSkewSeconds - 1);
    struct Case {
        std::string comment;
        const char* offered;
        std::string error;  // empty: accepted; else the start of the message
    };
    // Only the three numbers of a version in the file name are compared: a file named 1.2.0 passes
    // for the offer 1.2.0-beta.1+7, while 11.2.0 is not taken for 1.2.0.
    const Case cases[] = {
        // What the signing tool writes by default, for a package of the offer.
        {"timestamp:1797343849\tfile:Brivane_1.2.0_x64-setup.exe\thashed", "1.2.0", ""},
        {"timestamp:1797343849\tfile:brivane-desktop_1.2.0-1_amd64.deb", "1.2.0", ""},
        {"timestamp:1797343849\tfile:package", "9.9.9", ""},  // no version in the name: nothing to contradict
        {"timestamp:1797343849\tfile:Brivane 1.2.0 setup.exe", "1.2.0-beta.1+7", ""},
        {"timestamp:" + std::to_string(kNow + 86400) + "\tfile:x", "1.2.0", ""},  // a day ahead: clocks differ
        {"timestamp:" + hour_early + "\tfile:x", "1.2.0", ""},  // within the clock skew
        {"timestamp:" + too_early + "\tfile:x", "1.2.0",
         "the update package was signed at 2026-12-15T10:59:59Z, before the running version 1.1.1 was released at "
         "2026-12-15T12:00:00Z: it is an older release and is not installed"},
        // An old release relabelled as a new one.
        {"timestamp:1765000000\tfile:Brivane_1.0.0_x64-setup.exe", "9.9.9", "the update package was signed at 2025-12-06T05:46:40Z"},
        {"timestamp:1797343849\tfile:Brivane_1.0.0_x64-setup.exe", "1.1.1+1",
         "the update package is signed as the file `Brivane_1.0.0_x64-setup.exe`, which names another version than the offered 1.1.1+1"},
        {"timestamp:1797343849\tfile:Brivane_11.2.0_x64.exe", "1.2.0", "the update package is signed as the file"},
        {"version:1.0.0 timestamp:1797343849", "1.1.1+1",
         "the update package is signed as version `1.0.0`, not as the offered 1.1.1+1"},
        {"version:v1.2.0 timestamp:1797343849", "1.2.0", ""},
        {"timestamp:1 file:package.exe", "1.2.0", "the update package was signed at 1970-01-01T00:00:01Z"},
        {"timestamp:soon\tfile:x", "1.2.0", "the update package's signed timestamp `soon` is not a time in seconds"},
        {"timestamp:99999999999999999999", "1.2.0", "the update package's signed timestamp"},
        // Without exactly one well-formed signing time there is nothing to hold
        // against the running version: an old package could pass as new.
        {"", "1.2.0", kNoTime},
        {"a comment without facts", "1.2.0", kNoTime},
        {"file:Brivane_1.2.0_x64-setup.exe", "1.2.0", kNoTime},
        {"Timestamp:1797343849\tfile:x", "1.2.0", kNoTime},
        {"timestamp=1797343849\tfile:x", "1.2.0", kNoTime},
        {"file:timestamp:1797343849", "1.2.0", kNoTime},
        {"timestamp:1797343849 timestamp:1797343849", "1.2.0",
         "the update package's signature has more than one `timestamp:`"},
        {"timestamp:\tfile:x", "1.2.0", "the update package's signed timestamp `` is not a time in seconds"},
        {"timestamp:+1797343849", "1.2.0", "the update package's signed timestamp `+1797343849`"},
        {"timestamp:1797343849.5", "1.2.0", "the update package's signed timestamp `1797343849.5`"},
        {"timestamp:" + std::to_string(kNow + 86401) + "\tfile:x", "1.2.0",
         "the update package claims to be signed at 2026-12-23T12:00:01Z, more than a day after now "
         "(2026-12-22T12:00:00Z): it is not installed"},
        {"timestamp:4102444800\tfile:Brivane_1.0.0_x64-setup.exe", "1.2.0", "the update package claims to be signed at 2100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comment);
        auto got = check_release(c.comment, v(c.offered), "1.1.1", kReleased, kNow);
        if (c.error.empty()) {
            // The streamed error() is evaluated only when the expectation fails, so an accepted
            // result is never asked for its error.
            EXPECT_TRUE(got.ok()) << got.error();
        } else {
            // An assertion, not an expectation: error() below must not be read from an accepted
            // result. A wrongly accepted row therefore ends the whole test.
            ASSERT_FALSE(got.ok());
            // rfind with position 0 can match only at the start, so this is a prefix test and a
            // row may give just the first words of a long message.
            EXPECT_EQ(got.error().rfind(c.error, 0), 0u) << got.error();
        }
    }
}

TEST(ReleaseCheck, FindsVersionTriplesInFileNames) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"Brivane_1.2.0_x64-setup.exe", {"1.2.0"}},
        {"brivane-desktop_1.2.0-1_amd64.deb", {"1.2.0"}},
        {"v01.02.003.msi", {"1.2.3"}},
        {"app-1.2.0.4.zip", {"1.2.0"}},
        {"x86_64-1.2", {}},
        {"from-1.0.0-to-1.2.0", {"1.0.0", "1.2.0"}},
        {"", {}},
    };
    for (const auto& [name, triples] : cases) EXPECT_EQ(version_triples(name), triples) << name;
}

TEST(ReleaseCheck, DateTimesConvertToUnixSecondsAndBack) {
    EXPECT_EQ(unix_seconds(*parse_rfc3339("2026-12-15T12:00:00Z")), kReleased);
    // The offset is subtracted: 13:30 at +01:30 is 12:00 UTC.
    EXPECT_EQ(unix_seconds(*parse_rfc3339("2026-12-15T13:30:00+01:30")), kReleased);
    EXPECT_EQ(unix_seconds(*parse_rfc3339("1970-01-01T00:00:00Z")), 0);
    // The last second of a leap day in a century year, which exists only because 2000 is divisible
    // by 400.
    EXPECT_EQ(unix_seconds(*parse_rfc3339("2000-02-29T23:59:59Z")), 951868799);
    EXPECT_EQ(utc_text(951868799), "2000-02-29T23:59:59Z");
    EXPECT_EQ(utc_text(kReleased), "2026-12-15T12:00:00Z");
}

}  // namespace
}  // namespace brivane::updater
