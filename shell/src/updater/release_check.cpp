/*
 * Reads the signed trusted comment into lists of timestamps, file names and versions, then holds
 * them against the offered version and two moments in time. Exactly one timestamp is required,
 * while versions and file names are optional but must not contradict the offer. The checks run in
 * that order and the first that fails supplies the message.
 */
#include "updater/release_check.hpp"

#include "updater/datetime.hpp"

namespace brivane::updater {
namespace {

// Keeps empty parts: n separators give n + 1 parts, and an empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(sep, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

bool take(std::string_view token, std::string_view key, std::vector<std::string>& into) {
    if (token.substr(0, key.size()) != key) return false;
    into.emplace_back(token.substr(key.size()));
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Unix seconds from a run of digits; no value for anything else (or for a
// number too long to be a time).
std::optional<std::int64_t> seconds_of(std::string_view text) {
    // Eighteen digits stay below 10^18, so neither the sum here nor the clock skew added later can
    // overflow 64 bits.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (!is_digit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "007" and "7" are the same number.
std::string without_leading_zeros(std::string_view digits) {
    const size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? "0" : std::string(digits.substr(first));
}

}  // namespace

ReleaseFacts read_trusted_comment(std::string_view comment) {
    ReleaseFacts facts;
    for (std::string_view field : split(comment, '\t')) {
        // The file test comes before the split at spaces, so "file:a timestamp:5" is one file name
        // and adds no timestamp.
        if (take(field, "file:", facts.files)) continue;
        for (std::string_view token : split(field, ' ')) {
            if (!take(token, "timestamp:", facts.timestamps)) take(token, "version:", facts.versions);
        }
    }
    return facts;
}

std::vector<std::string> version_triples(std::string_view name) {
    std::vector<std::string> triples;
    size_t i = 0;
    while (i < name.size()) {
        // A triple starts at a digit that does not continue a number or a
        // dotted run ("x86_64" holds none; "11.2.0" is 11.2.0, not 1.2.0).
        if (!is_digit(name[i]) || (i > 0 && (is_digit(name[i - 1]) || name[i - 1] == '.'))) {
            ++i;
            continue;
        }
        // For "app_1.02.0.exe" the loop reads 1, 02 and 0 and yields "1.2.0", which can then be
        // compared as plain text with the offered numbers.
        std::string triple;
        size_t j = i;
        int numbers = 0;
        while (numbers < 3) {
            const size_t start = j;
            while (j < name.size() && is_digit(name[j])) ++j;
            if (j == start) break;
            triple += without_leading_zeros(name.substr(start, j - start));
            if (++numbers == 3) break;
            // A dot counts only with a digit after it; "1.2.x" stops at two numbers and yields
            // nothing.
            if (j + 1 >= name.size() || name[j] != '.' || !is_digit(name[j + 1])) break;
            triple += '.';
            ++j;
        }
        if (numbers == 3) triples.push_back(triple);
        i = j > i ? j : i + 1;
    }
    return triples;
}

Result<void> check_release(std::string_view trusted_comment, const SemVer& offered,
                           std::string_view current_version, std::int64_t release_time, std::int64_t now) {
    const ReleaseFacts facts = read_trusted_comment(trusted_comment);
    // The signing time is what tells an old release from a new one: a
    // comment without exactly one is no release's, whatever else it says.
    if (facts.timestamps.empty())
        return fail("the update package's signature has no `timestamp:<unix seconds>` in its trusted comment: "
                    "it is not signed as a release and is not installed");
    if (facts.timestamps.size() > 1)
        return fail("the update package's signature has more than one `timestamp:` in its trusted comment: "
                    "it is not installed");
    const std::string& stamp = facts.timestamps.front();
    const auto signed_at = seconds_of(stamp);
    if (!signed_at)
        return fail("the update package's signed timestamp `" + stamp + "` is not a time in seconds");
    // The bound itself passes: with a release time of 10000, a signature at 6400 is accepted and
    // one at 6399 is refused.
    if (*signed_at + kReleaseClockSkewSeconds < release_time)
        return fail("the update package was signed at " + utc_text(*signed_at) + ", before the running version " +
                    std::string(current_version) + " was released at " + utc_text(release_time) +
                    ": it is an older release and is not installed");
    // Here too the limit is inclusive, so a signature exactly 86400 seconds ahead is still
    // accepted.
    if (*signed_at > now + kFutureSignatureSeconds)
        return fail("the update package claims to be signed at " + utc_text(*signed_at) +
                    ", more than a day after now (" + utc_text(now) + "): it is not installed");
    // Each version named must match, not just one. The comparison includes pre-release and build
    // metadata, so "version:1.2.0" does not fit an offer of 1.2.0+7.
    for (const auto& text : facts.versions) {
        std::string_view v = text;
        while (!v.empty() && v.front() == 'v') v.remove_prefix(1);
        auto named = parse_semver(v);
        if (!named || compare(*named, offered) != std::strong_ordering::equal)
            return fail("the update package is signed as version `" + text + "`, not as the offered " +
                        offered.text());
    }
    // Only the three numbers are compared with file names; an offer of 1.2.0-beta.1 is matched by
    // a file that mentions 1.2.0.
    const std::string offered_triple =
        std::to_string(offered.major) + "." + std::to_string(offered.minor) + "." + std::to_string(offered.patch);
    for (const auto& file : facts.files) {
        const auto triples = version_triples(file);
        // A name without a triple, such as "setup.exe", says nothing about the version and is no
        // contradiction.
        if (triples.empty()) continue;
        bool named = false;
        // One matching triple is enough, since a name may mention other version numbers besides
        // the program's own.
        for (const auto& t : triples) named = named || t == offered_triple;
        if (!named)
            return fail("the update package is signed as the file `" + file + "`, which names another version than the offered " +
                        offered.text());
    }
    return {};
}

}  // namespace brivane::updater
