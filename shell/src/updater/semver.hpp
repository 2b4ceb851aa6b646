// Semantic versions as the update service reads them: strict parsing of
// MAJOR.MINOR.PATCH[-pre-release][+build] and the order in which an offered
// version counts as newer than the running one.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace brivane::updater {

struct SemVer {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::string pre;    // without '-'; empty when absent
    std::string build;  // without '+'; empty when absent

    // Canonical text: "1.2.0", "1.2.0-beta.1+7".
    std::string text() const;
};

// Parses a Semantic Versioning 2.0.0 version (no leading "v", no leading
// zeros in numbers or numeric pre-release identifiers).
Result<SemVer> parse_semver(std::string_view text);

// Total order: numbers, then pre-release precedence, then build metadata
// (so a rebuild with new metadata is still offered as an update).
std::strong_ordering compare(const SemVer& a, const SemVer& b);

}  // namespace brivane::updater
