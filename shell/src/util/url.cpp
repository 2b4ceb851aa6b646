/*
 * Splits an address into its parts, with scheme and host in lower case, and refuses what it cannot
 * read clearly. parse checks characters and scheme itself, then gives addresses with "//" to
 * libcurl and cuts others, such as "mailto:a@b?subject=c", by hand. A port equal to the scheme's
 * default is left unset, and same_origin fills it in again when comparing.
 */
#include "util/url.hpp"

#include <algorithm>
#include <cctype>
#include <memory>

#include <curl/curl.h>

namespace brivane::url {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool is_scheme_char(char c, bool first) {
    if (std::isalpha(static_cast<unsigned char>(c))) return true;
    if (first) return false;
    return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Characters that never belong in an address the shell acts on: controls,
// space, DEL, and the backslash that browsers read as a solidus.
bool has_forbidden(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char ch) {
        // As a signed char, a non-ASCII byte would be negative and pass for a control character.
        auto c = static_cast<unsigned char>(ch);
        return c <= 0x20 || c == 0x7f || c == '\\';
    });
}

using Handle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

std::optional<std::string> part(const Handle& url, CURLUPart which) {
    char* value = nullptr;
    if (curl_url_get(url.get(), which, &value, 0) != CURLUE_OK || !value) return std::nullopt;
    std::string out(value);
    // libcurl allocates the text, so it is copied and then released with curl_free.
    curl_free(value);
    return out;
}

// "scheme://authority/path?query#fragment", as libcurl reads it.
bool parse_with_authority(const std::string& text, Parts& p) {
    Handle url(curl_url(), &curl_url_cleanup);
    // The flag admits schemes libcurl cannot transfer; without it, they would fail here.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
                    CURLUE_OK) {
        return false;
    }
    const auto user = part(url, CURLUPART_USER);
    const auto password = part(url, CURLUPART_PASSWORD);
    p.userinfo = user.has_value() || password.has_value();
    p.user = user.value_or("");
    p.password = password.value_or("");
    p.host = lower(part(url, CURLUPART_HOST).value_or(""));
    if (auto port = part(url, CURLUPART_PORT)) {
        const int value = std::stoi(*port);  // libcurl checked it: 0 to 65535
        if (value != default_port(p.scheme)) p.port = value;
    }
    p.path = part(url, CURLUPART_PATH).value_or("");
    p.query = part(url, CURLUPART_QUERY).value_or("");
    p.fragment = part(url, CURLUPART_FRAGMENT).value_or("");
    return true;
}

}  // namespace

int default_port(std::string_view scheme) {
    if (scheme == "https") return 443;
    if (scheme == "http") return 80;
    return -1;
}

bool same_origin(const Parts& a, const Parts& b) {
    // The host test keeps two addresses without a host, such as "mailto:" ones, from sharing an
    // origin.
    return a.scheme == b.scheme && !a.host.empty() && a.host == b.host &&
           a.port.value_or(default_port(a.scheme)) == b.port.value_or(default_port(b.scheme));
}

std::optional<Parts> parse(std::string_view text) {
    if (text.empty() || has_forbidden(text)) return std::nullopt;
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (size_t i = 0; i < colon; ++i)
        if (!is_scheme_char(text[i], i == 0)) return std::nullopt;

    Parts p;
    p.scheme = lower(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    const bool special = p.scheme == "http" || p.scheme == "https";

    if (rest.substr(0, 2) == "//") {
        // libcurl reads "https:///x" as the host "x"; an address that names
        // no authority where one belongs is not one we act on.
        if (rest.substr(2, 1) == "/") return std::nullopt;
        if (!parse_with_authority(std::string(text), p)) return std::nullopt;
        if (special && p.host.empty()) return std::nullopt;
        if (special && p.path.empty()) p.path = "/";
        return p;
    }
    if (special) return std::nullopt;  // "https:foo" is not an address we act on
    // The fragment must go first, since a "?" after "#" belongs to it: "a:b#c?d" has path "b",
    // fragment "c?d" and no query.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        p.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (auto q = rest.find('?'); q != std::string_view::npos) {
        p.query = std::string(rest.substr(q + 1));
        rest = rest.substr(0, q);
    }
    p.path = std::string(rest);
    return p;
}

std::string host_of(std::string_view text) {
    auto p = parse(text);
    // A refused address and one without a host both give the empty string, so callers cannot tell
    // them apart.
    return p ? p->host : std::string();
}

}  // namespace brivane::url
