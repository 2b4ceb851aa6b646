/*
 * Decides whether a page address falls under a permission pattern. parse splits the pattern into
 * scheme, host, port and path; matches splits the page address the same way, compares the first
 * three exactly and hands both paths to wildcard_match. An empty path counts as "/" on both sides.
 */
#include "acl/url_pattern.hpp"

#include <cstddef>

#include "util/url.hpp"

namespace brivane::acl {

bool wildcard_match(std::string_view pattern, std::string_view text) {
    std::size_t p = 0, t = 0;
    std::optional<std::size_t> star_p, star_t;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star_p = ++p;
            star_t = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star_p) {
            // Only the latest star is retried, taking one more character each time: "/a*c" against
            // "/abcbc" first stops at the inner "c", then returns here until the star covers
            // "bcb".
            p = *star_p;
            t = ++*star_t;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::optional<PagePattern> PagePattern::parse(std::string_view pattern) {
    auto parts = url::parse(pattern);
    if (!parts || parts->host.empty()) return std::nullopt;
    PagePattern out;
    out.text_ = std::string(pattern);
    out.scheme_ = parts->scheme;
    out.host_ = parts->host;
    out.port_ = parts->port;
    out.path_ = parts->path.empty() ? "/" : parts->path;
    return out;
}

bool PagePattern::matches(std::string_view page_url) const {
    auto page = url::parse(page_url);
    if (!page) return false;
    // The parser drops a port that is the scheme's default, so "port" here
    // means "a port other than the default" on both sides.
    return page->scheme == scheme_ && page->host == host_ && page->port == port_ &&
           wildcard_match(path_, page->path.empty() ? "/" : page->path);
}

}  // namespace brivane::acl
