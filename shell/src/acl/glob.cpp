#include "acl/glob.hpp"

#include <cstddef>
#include <optional>

namespace brivane::acl {
namespace {

// Matches one class at pattern[p] (which is '[') against c. Returns the index
// after the class, or nullopt when the class does not match (or is not a
// well-formed class, in which case '[' is an ordinary character).
struct ClassResult {
    bool well_formed = false;
    bool matches = false;
    std::size_t next = 0;
};

ClassResult match_class(std::string_view pattern, std::size_t p, char c) {
    std::size_t i = p + 1;
    bool negate = false;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
        negate = true;
        ++i;
    }
    bool found = false;
    bool first = true;
    while (i < pattern.size() && (first || pattern[i] != ']')) {
        first = false;
        char lo = pattern[i];
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            char hi = pattern[i + 2];
            if (lo <= c && c <= hi) found = true;
            i += 3;
        } else {
            if (lo == c) found = true;
            ++i;
        }
    }
    if (i >= pattern.size()) return {};  // no closing bracket
    return {true, found != negate, i + 1};
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
    // Iterative matcher with one backtrack point for the last '*': linear in
    // practice, no recursion on hostile patterns.
    std::size_t p = 0, t = 0;
    std::optional<std::size_t> star_p, star_t;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star_p = ++p;
            star_t = t;
            continue;
        }
        if (p < pattern.size()) {
            if (pattern[p] == '?') {
                ++p;
                ++t;
                continue;
            }
            if (pattern[p] == '[') {
                ClassResult r = match_class(pattern, p, text[t]);
                if (r.well_formed) {
                    if (r.matches) {
                        p = r.next;
                        ++t;
                        continue;
                    }
                } else if (text[t] == '[') {
                    ++p;
                    ++t;
                    continue;
                }
            } else if (pattern[p] == text[t]) {
                ++p;
                ++t;
                continue;
            }
        }
        if (!star_p) return false;
        p = *star_p;
        t = ++*star_t;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace brivane::acl
