/*
 * Converts between RFC 3339 text, a DateTime record and Unix seconds. parse_rfc3339 walks the text
 * once with a cursor that reports the offset of the first mismatch, then checks the ranges of the
 * date and time fields. unix_seconds folds those fields and the zone offset into one UTC count,
 * and utc_text turns such a count back into text ending in Z. Both calendar conversions count
 * years from 1 March, which puts the leap day last.
 */
#include "updater/datetime.hpp"

#include <cstdio>

namespace brivane::updater {
namespace {

class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}

    Result<int> digits(size_t count, const char* what) {
        int value = 0;
        for (size_t i = 0; i < count; ++i) {
            // The cursor stays on the failing character, so the message names its offset: a year
            // of "20x6" fails at offset 2.
            if (pos_ >= s_.size() || s_[pos_] < '0' || s_[pos_] > '9')
                return fail(std::string("expected ") + std::to_string(count) + " digits for the " + what + " at offset " + std::to_string(pos_));
            value = value * 10 + (s_[pos_++] - '0');
        }
        return value;
    }
    // Two accepted characters allow for either case, as with 'T' and 't'; callers with a single
    // choice pass it twice.
    Result<void> expect(char a, char b, const char* what) {
        if (pos_ >= s_.size() || (s_[pos_] != a && s_[pos_] != b))
            return fail(std::string("expected ") + what + " at offset " + std::to_string(pos_));
        ++pos_;
        return {};
    }
    bool at_end() const { return pos_ >= s_.size(); }
    // The '\0' at the end matches none of the characters callers compare with, so their tests need
    // no bounds check of their own.
    char peek() const { return at_end() ? '\0' : s_[pos_]; }
    void skip() { ++pos_; }
    size_t pos() const { return pos_; }

private:
    std::string_view s_;
    size_t pos_ = 0;
};

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

}  // namespace

Result<DateTime> parse_rfc3339(std::string_view text) {
    Reader r(text);
    DateTime t;
    t.text = std::string(text);
// Both macros return from parse_rfc3339 at the first failure, so later steps can rely on the
// earlier ones.
#define BRIVANE_TAKE(field, n, what)          \
    do {                                      \
        auto v = r.digits(n, what);           \
        if (!v) return Error{v.error()};      \
        t.field = *v;                         \
    } while (0)
#define BRIVANE_SEP(a, b, what)               \
    do {                                      \
        auto ok = r.expect(a, b, what);       \
        if (!ok) return Error{ok.error()};    \
    } while (0)
    BRIVANE_TAKE(year, 4, "year");
    BRIVANE_SEP('-', '-', "'-' after the year");
    BRIVANE_TAKE(month, 2, "month");
    BRIVANE_SEP('-', '-', "'-' after the month");
    BRIVANE_TAKE(day, 2, "day");
    BRIVANE_SEP('T', 't', "the 'T' separator between date and time");
    BRIVANE_TAKE(hour, 2, "hour");
    BRIVANE_SEP(':', ':', "':' after the hour");
    BRIVANE_TAKE(minute, 2, "minute");
    BRIVANE_SEP(':', ':', "':' after the minute");
    BRIVANE_TAKE(second, 2, "second");
    if (r.peek() == '.') {
        r.skip();
        size_t first = r.pos();
        // The first digit is worth 100000000 ns, so ".25" gives 200000000 + 50000000. After nine
        // digits the scale is 0: further digits are consumed but add nothing.
        std::uint32_t scale = 100000000;
        while (r.peek() >= '0' && r.peek() <= '9') {
            t.nanosecond += static_cast<std::uint32_t>(r.peek() - '0') * scale;
            scale /= 10;
            r.skip();
        }
        if (r.pos() == first) return fail("expected digits of the fraction of a second at offset " + std::to_string(first));
    }
    if (r.peek() == 'Z' || r.peek() == 'z') {
        r.skip();
    } else if (r.peek() == '+' || r.peek() == '-') {
        int sign = r.peek() == '-' ? -1 : 1;
        r.skip();
        int oh = 0, om = 0;
        auto h = r.digits(2, "offset hour");
        if (!h) return Error{h.error()};
        oh = *h;
        BRIVANE_SEP(':', ':', "':' in the offset");
        auto m = r.digits(2, "offset minute");
        if (!m) return Error{m.error()};
        om = *m;
        if (oh > 23 || om > 59) return fail("offset out of range");
        // The sign covers the minutes too: "-05:30" gives -(5 * 60 + 30) = -330.
        t.offset_minutes = sign * (oh * 60 + om);
    } else {
        return fail("expected an offset ('Z' or +hh:mm) at offset " + std::to_string(r.pos()));
    }
#undef BRIVANE_TAKE
#undef BRIVANE_SEP
    if (!r.at_end()) return fail("unexpected trailing characters at offset " + std::to_string(r.pos()));
    // The month is checked before the day because days_in uses it as a table index.
    if (t.month < 1 || t.month > 12) return fail("month out of range");
    if (t.day < 1 || t.day > days_in(t.year, t.month)) return fail("day out of range");
    if (t.hour > 23) return fail("hour out of range");
    if (t.minute > 59) return fail("minute out of range");
    if (t.second > 60) return fail("second out of range");  // 60: a leap second
    return t;
}

std::int64_t unix_seconds(const DateTime& t) {
    // Days from the civil date, proleptic Gregorian (H. Hinnant's algorithm).
    const std::int64_t y = t.year - (t.month <= 2 ? 1 : 0);
    // Division truncates toward zero, so a negative y is shifted first to round down: y = -1, from
    // January of year 0, gives era -1 and yoe 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t m = t.month;
    // Day within a year that starts on 1 March: 1 March gives 0, and 1 April gives (153 + 2) / 5 =
    // 31.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + t.day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, or 146097 days, and 719468 moves day 0 to 1970-01-01: that date gives 4
    // * 146097 + 135080 - 719468 = 0.
    const std::int64_t days = era * 146097 + doe - 719468;
    // The offset is subtracted to reach UTC: 10:00+02:00 is 08:00Z. The fraction of a second is
    // left out.
    return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second - std::int64_t{t.offset_minutes} * 60;
}

std::string utc_text(std::int64_t seconds) {
    std::int64_t days = seconds / 86400, rest = seconds % 86400;
    // Keeps the time of day within 0 to 86399 before 1970: -1 becomes day -1 with rest 86399, or
    // 1969-12-31T23:59:59Z.
    if (rest < 0) rest += 86400, --days;
    // Civil date from days (the inverse of the above).
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes the leap days out of doe before dividing by 365, which keeps yoe within 0 to 399.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March as 0, so 10 and 11 are January and February, which fall in the
    // next calendar year.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char out[64];
    std::snprintf(out, sizeof out, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return out;
}

}  // namespace brivane::updater
