#include "updater/datetime.hpp"

namespace brivane::updater {
namespace {

class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}

    Result<int> digits(size_t count, const char* what) {
        int value = 0;
        for (size_t i = 0; i < count; ++i) {
            if (pos_ >= s_.size() || s_[pos_] < '0' || s_[pos_] > '9')
                return fail(std::string("expected ") + std::to_string(count) + " digits for the " + what + " at offset " + std::to_string(pos_));
            value = value * 10 + (s_[pos_++] - '0');
        }
        return value;
    }
    Result<void> expect(char a, char b, const char* what) {
        if (pos_ >= s_.size() || (s_[pos_] != a && s_[pos_] != b))
            return fail(std::string("expected ") + what + " at offset " + std::to_string(pos_));
        ++pos_;
        return {};
    }
    bool at_end() const { return pos_ >= s_.size(); }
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
        t.offset_minutes = sign * (oh * 60 + om);
    } else {
        return fail("expected an offset ('Z' or +hh:mm) at offset " + std::to_string(r.pos()));
    }
#undef BRIVANE_TAKE
#undef BRIVANE_SEP
    if (!r.at_end()) return fail("unexpected trailing characters at offset " + std::to_string(r.pos()));
    if (t.month < 1 || t.month > 12) return fail("month out of range");
    if (t.day < 1 || t.day > days_in(t.year, t.month)) return fail("day out of range");
    if (t.hour > 23) return fail("hour out of range");
    if (t.minute > 59) return fail("minute out of range");
    if (t.second > 60) return fail("second out of range");  // 60: a leap second
    return t;
}

}  // namespace brivane::updater
