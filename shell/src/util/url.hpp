// URL parsing for the shell's decisions (which host a page is on, which
// addresses a page may open). Addresses with an authority ("scheme://...")
// go through libcurl's URL API (curl_url), so the shell and the HTTPS client agree on
// what an address means; those without one (mailto:, tel:, about:) are only
// split into path, query and fragment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brivane::url {

struct Parts {
    std::string scheme;    // lower case, without ':'
    bool userinfo = false; // the authority names a user or password, even an empty one
    std::string user;      // empty when absent
    std::string password;  // empty when absent
    std::string host;      // lower case; brackets kept for IPv6; empty for mailto:, tel:, data: ...
    std::optional<int> port;  // only when given explicitly in the address
    std::string path;      // as written (not decoded); "/" for an empty http(s) path
    std::string query;     // without '?'; empty when absent
    std::string fragment;  // without '#'; empty when absent
};

// Parses an absolute address. Fails (nullopt) on anything that is not an
// absolute URL with a scheme, that contains control characters, spaces or a
// backslash, or whose authority libcurl does not accept.
std::optional<Parts> parse(std::string_view text);

// Lower-case host of an absolute URL, or empty when it has none.
std::string host_of(std::string_view text);

// The default port of a scheme (443 for https, 80 for http), or -1.
int default_port(std::string_view scheme);

// Whether two parsed addresses share an origin: scheme, host (not empty) and
// port, a default port written out or left away alike.
bool same_origin(const Parts& a, const Parts& b);

}  // namespace brivane::url
