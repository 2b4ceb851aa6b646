// What a package's signed trusted comment says about the release it belongs
// to, held against the version it is offered as. The signing tool writes
// "timestamp:<unix seconds>" and "file:<name>" there by default, so an old
// release signed with the right key cannot be passed off as a new one: it was
// signed before the running version was released, or its file names another
// version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updater/semver.hpp"
#include "util/result.hpp"

namespace brivane::updater {

// A signature is never dated further ahead of the clock than this.
inline constexpr std::int64_t kFutureSignatureSeconds = 24 * 3600;

// A signature may predate the running version's release time by this much
// (clocks of the release and signing machines differ) and still count.
inline constexpr std::int64_t kReleaseClockSkewSeconds = 3600;

struct ReleaseFacts {
    std::vector<std::string> timestamps;  // the texts after "timestamp:"
    std::vector<std::string> files;       // after "file:"
    std::vector<std::string> versions;    // after "version:"
};

// Fields are separated by tabs (as the signing tool writes them) or, for
// "timestamp:" and "version:", by spaces; a file name runs to the next tab.
ReleaseFacts read_trusted_comment(std::string_view comment);

// The MAJOR.MINOR.PATCH triples a file name mentions ("Brivane_1.2.0_x64.exe"
// mentions 1.2.0; "brivane-desktop_1.2.0-1_amd64.deb" too).
std::vector<std::string> version_triples(std::string_view name);

// Refuses a package whose trusted comment does not carry exactly one
// well-formed "timestamp:<unix seconds>" between `release_time` (unix seconds
// of the running version's release, less the clock skew) and a day after
// `now`, or that contradicts the offer: a "version:" other than `offered`, or
// a file name that names version numbers of which none is `offered`'s.
Result<void> check_release(std::string_view trusted_comment, const SemVer& offered,
                           std::string_view current_version, std::int64_t release_time, std::int64_t now);

}  // namespace brivane::updater
