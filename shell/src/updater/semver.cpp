/*
 * Parses version text strictly and orders the results. Parsing cuts off build metadata, then the
 * pre-release, and checks each part before the three numbers are read, so a SemVer it returns
 * holds only well-formed identifiers. The comparison splits those stored texts again at the dots
 * and goes from the numbers to the pre-release to the build, stopping at the first difference.
 */
#include "updater/semver.hpp"

#include <algorithm>
#include <vector>

namespace brivane::updater {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }

// An empty text gives one empty part and "a..b" gives three, which is how the checks below notice
// missing numbers and identifiers.
std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        size_t dot = s.find('.', start);
        out.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return out;
}

Result<std::uint64_t> parse_number(std::string_view s, std::string_view what, std::string_view whole) {
    if (s.empty()) return fail("unexpected end of input while parsing " + std::string(what) + " version number in `" + std::string(whole) + "`");
    if (!all_digits(s)) return fail("unexpected character in " + std::string(what) + " version number `" + std::string(s) + "` of `" + std::string(whole) + "`");
    if (s.size() > 1 && s[0] == '0') return fail("invalid leading zero in " + std::string(what) + " version number of `" + std::string(whole) + "`");
    std::uint64_t value = 0;
    for (char c : s) {
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, as unsigned arithmetic would wrap silently. With value
        // 1844674407370955161, a digit 5 gives exactly UINT64_MAX and passes; a digit 6 is
        // refused.
        if (value > (UINT64_MAX - digit) / 10) return fail("value of " + std::string(what) + " version number exceeds the 64-bit range in `" + std::string(whole) + "`");
        value = value * 10 + digit;
    }
    return value;
}

Result<void> check_identifiers(std::string_view s, bool pre, std::string_view whole) {
    const char* what = pre ? "pre-release" : "build metadata";
    for (std::string_view id : split_dots(s)) {
        // This also catches a bare "1.0.0-" or "1.0.0+", so after parsing an empty pre or build
        // can only mean that it was absent.
        if (id.empty()) return fail(std::string("empty identifier segment in ") + what + " of `" + std::string(whole) + "`");
        if (!std::all_of(id.begin(), id.end(), is_ident_char))
            return fail(std::string("unexpected character in ") + what + " identifier `" + std::string(id) + "` of `" + std::string(whole) + "`");
        // Build metadata may keep leading zeros, so "+007" is accepted while "-007" is not; "-0a"
        // passes because it is not purely numeric.
        if (pre && id.size() > 1 && id[0] == '0' && all_digits(id))
            return fail("invalid leading zero in pre-release identifier `" + std::string(id) + "` of `" + std::string(whole) + "`");
    }
    return {};
}

// Numeric identifiers of arbitrary length, compared by value.
std::strong_ordering compare_digits(std::string_view a, std::string_view b) {
    auto strip = [](std::string_view s) {
        size_t i = s.find_first_not_of('0');
        return i == std::string_view::npos ? std::string_view() : s.substr(i);
    };
    std::string_view sa = strip(a), sb = strip(b);
    // Without leading zeros the longer number is the larger, so "10" beats "9". At equal length,
    // character order is numeric order, and no conversion can overflow.
    if (sa.size() != sb.size()) return sa.size() <=> sb.size();
    if (int c = sa.compare(sb); c != 0) return c <=> 0;
    // Equal value: the one written with more leading zeros ranks higher.
    return a.size() <=> b.size();
}

std::strong_ordering compare_pre(std::string_view a, std::string_view b) {
    // false orders before true, so the side whose text is empty comes out greater: 1.0.0 ranks
    // above 1.0.0-rc.1.
    if (a.empty() || b.empty()) return a.empty() <=> b.empty();  // no pre-release ranks higher
    auto ia = split_dots(a), ib = split_dots(b);
    for (size_t i = 0; i < std::min(ia.size(), ib.size()); ++i) {
        // Numbers compare by value, so beta.2 is below beta.11, and a numeric identifier ranks
        // below one with letters.
        bool na = all_digits(ia[i]), nb = all_digits(ib[i]);
        std::strong_ordering c = std::strong_ordering::equal;
        if (na && nb) c = compare_digits(ia[i], ib[i]);
        else if (na != nb) c = na ? std::strong_ordering::less : std::strong_ordering::greater;
        else c = ia[i].compare(ib[i]) <=> 0;
        if (c != 0) return c;
    }
    // All shared identifiers are equal here, so the longer list wins: alpha is below alpha.1.
    return ia.size() <=> ib.size();
}

std::strong_ordering compare_build(std::string_view a, std::string_view b) {
    // An absent build string is one empty identifier, below any non-empty one.
    auto ia = split_dots(a), ib = split_dots(b);
    for (size_t i = 0; i < std::min(ia.size(), ib.size()); ++i) {
        // The empty test below has its operands swapped compared with the pre-release rule: an
        // empty x against "7" gives false <=> true, which is less. So 1.0.0 ranks below 1.0.0+7.
        std::string_view x = ia[i], y = ib[i];
        std::strong_ordering c = std::strong_ordering::equal;
        if (x.empty() || y.empty()) c = y.empty() <=> x.empty();
        else if (all_digits(x) && all_digits(y)) c = compare_digits(x, y);
        else if (all_digits(x) != all_digits(y)) c = all_digits(x) ? std::strong_ordering::less : std::strong_ordering::greater;
        else c = x.compare(y) <=> 0;
        if (c != 0) return c;
    }
    return ia.size() <=> ib.size();
}

}  // namespace

std::string SemVer::text() const {
    std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre.empty()) out += "-" + pre;
    if (!build.empty()) out += "+" + build;
    return out;
}

Result<SemVer> parse_semver(std::string_view text) {
    if (text.empty()) return fail("empty string, expected a semver version");
    std::string_view rest = text;
    SemVer v;
    // The plus must be cut off first, because build metadata may contain hyphens: in "1.0.0+a-b"
    // the hyphen starts no pre-release.
    size_t plus = rest.find('+');
    if (plus != std::string_view::npos) {
        v.build = std::string(rest.substr(plus + 1));
        rest = rest.substr(0, plus);
        if (auto ok = check_identifiers(v.build, false, text); !ok) return Error{ok.error()};
    }
    // Only the first hyphen separates; "1.0.0-x-y" has the pre-release "x-y".
    size_t dash = rest.find('-');
    if (dash != std::string_view::npos) {
        v.pre = std::string(rest.substr(dash + 1));
        rest = rest.substr(0, dash);
        if (auto ok = check_identifiers(v.pre, true, text); !ok) return Error{ok.error()};
    }
    auto numbers = split_dots(rest);
    if (numbers.size() != 3)
        return fail("expected MAJOR.MINOR.PATCH, found `" + std::string(text) + "`");
    const char* names[] = {"major", "minor", "patch"};
    // In the same order as the names, so that each number lands in the field its error message
    // speaks of.
    std::uint64_t* slots[] = {&v.major, &v.minor, &v.patch};
    for (size_t i = 0; i < 3; ++i) {
        auto n = parse_number(numbers[i], names[i], text);
        if (!n) return Error{n.error()};
        *slots[i] = *n;
    }
    return v;
}

std::strong_ordering compare(const SemVer& a, const SemVer& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // Reached only with equal numbers; build metadata decides last, when the pre-releases are
    // equal too.
    if (auto c = compare_pre(a.pre, b.pre); c != 0) return c;
    return compare_build(a.build, b.build);
}

}  // namespace brivane::updater
