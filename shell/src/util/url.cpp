#include "util/url.hpp"

#include <algorithm>
#include <cctype>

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
        auto c = static_cast<unsigned char>(ch);
        return c <= 0x20 || c == 0x7f || c == '\\';
    });
}

}  // namespace

int default_port(std::string_view scheme) {
    if (scheme == "https") return 443;
    if (scheme == "http") return 80;
    return -1;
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

    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        p.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (auto q = rest.find('?'); q != std::string_view::npos) {
        p.query = std::string(rest.substr(q + 1));
        rest = rest.substr(0, q);
    }

    const bool special = p.scheme == "http" || p.scheme == "https";
    if (rest.substr(0, 2) == "//") {
        rest = rest.substr(2);
        auto slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        p.path = slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            std::string_view userinfo = authority.substr(0, at);
            authority = authority.substr(at + 1);
            auto sep = userinfo.find(':');
            p.user = std::string(userinfo.substr(0, sep));
            if (sep != std::string_view::npos) p.password = std::string(userinfo.substr(sep + 1));
            // "https://@host" still names (empty) userinfo; keep it detectable.
            if (p.user.empty() && sep == std::string_view::npos) p.user = "@";
        }
        std::string_view host = authority;
        std::string_view port;
        if (!authority.empty() && authority.front() == '[') {
            auto close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            host = authority.substr(0, close + 1);
            std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':') return std::nullopt;
                port = after.substr(1);
            }
        } else if (auto pc = authority.rfind(':'); pc != std::string_view::npos) {
            host = authority.substr(0, pc);
            port = authority.substr(pc + 1);
        }
        if (!port.empty()) {
            if (port.size() > 5 ||
                !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return std::nullopt;
            int value = std::stoi(std::string(port));
            if (value > 65535) return std::nullopt;
            if (value != default_port(p.scheme)) p.port = value;
        }
        p.host = lower(host);
        if (special && p.host.empty()) return std::nullopt;
        if (special && p.path.empty()) p.path = "/";
    } else {
        if (special) return std::nullopt;  // "https:foo" is not an address we act on
        p.path = std::string(rest);
    }
    return p;
}

std::string host_of(std::string_view text) {
    auto p = parse(text);
    return p ? p->host : std::string();
}

}  // namespace brivane::url
