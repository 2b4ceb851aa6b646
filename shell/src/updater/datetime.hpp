// Publication dates of update manifests: RFC 3339 date-times with an offset.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace brivane::updater {

struct DateTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    std::uint32_t nanosecond = 0;
    int offset_minutes = 0;  // east of UTC
    std::string text;        // as written in the manifest
};

// "2026-12-15T14:10:38Z", "2026-12-15t14:10:38.5+01:00". The error names what
// is wrong and where.
Result<DateTime> parse_rfc3339(std::string_view text);

// Seconds since 1970-01-01T00:00:00Z (a leap second counts as the next one;
// fractions are dropped).
std::int64_t unix_seconds(const DateTime& t);

// The other way round, in UTC: "2026-12-15T14:10:49Z".
std::string utc_text(std::int64_t unix_seconds);

}  // namespace brivane::updater
