#include "services/url_opener.hpp"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "acl/url_pattern.hpp"
#include "services/link_click.js.hpp"
#include "util/json_text.hpp"
#include "util/url.hpp"

namespace brivane::services {
namespace {

bool matches_any(const std::vector<acl::ScopeEntry>& entries, std::string_view url) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const acl::ScopeEntry& e) { return acl::wildcard_match(e.url, url); });
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Printable ASCII without the characters a handler's command line or a
// shell-quoted argument could treat specially: space, quotation mark, angle
// brackets, backslash, grave accent. The engine percent-encodes all of these
// in the addresses it produces, so real links never contain them.
bool plain_characters(std::string_view url) {
    return std::all_of(url.begin(), url.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7f) return false;
        return c != '"' && c != '<' && c != '>' && c != '\\' && c != '`';
    });
}

// A mail address as mail programs take it: recipients, then only the
// ordinary header fields, joined by '&'. Several mail programs attach a local
// file named by an "attach" field, and some read ';' as a separator or look
// into a fragment for fields: a page must not be able to stage a message
// carrying the user's files, so anything else is refused.
bool ordinary_mail_address(std::string_view url, std::string_view query) {
    if (url.find('#') != std::string_view::npos || url.find(';') != std::string_view::npos) {
        return false;
    }
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view field = query.substr(0, amp);
        const std::string name = lower(field.substr(0, field.find('=')));
        if (!field.empty() && name != "to" && name != "cc" && name != "bcc" && name != "subject" &&
            name != "body") {
            return false;
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return true;
}

// How a refused address is named in the refusal: a page's address of any
// length must not make a long answer or a long log line.
std::string shown(std::string_view url) {
    constexpr std::size_t kShownLength = 200;
    if (url.size() <= kShownLength) return std::string(url);
    return std::string(url.substr(0, kShownLength)) + "... (" + std::to_string(url.size()) +
           " characters)";
}

}  // namespace

bool safe_for_system_handler(std::string_view url) {
    if (url.empty() || url.size() > kMaxOpenUrlLength || !plain_characters(url)) return false;
    auto parts = url::parse(url);
    if (!parts) return false;
    if (parts->scheme == "https") {
        // "https://chat.brivane.ai@evil.example/" shows one host and opens
        // another; credentials have no business in a link either.
        return !parts->host.empty() && !parts->userinfo;
    }
    if (parts->scheme == "mailto") return ordinary_mail_address(url, parts->query);
    if (parts->scheme == "tel") return !parts->path.empty();
    return false;
}

std::optional<std::string> open_url_refusal(std::string_view url,
                                            const std::optional<std::string>& with,
                                            const acl::Scope& scope) {
    std::string refusal = "Not allowed to open url " + shown(url);
    if (with) {
        // A named program is allowed only where a scope entry allows it; no
        // entry of this program's scopes names one.
        return refusal + " with " + shown(*with);
    }
    if (!matches_any(scope.allow, url) || matches_any(scope.deny, url)) return refusal;
    if (!safe_for_system_handler(url)) return refusal;
    return std::nullopt;
}

Result<std::string> open_url(const nlohmann::json& args, const acl::Scope& scope,
                             platform::Backend& backend) {
    const nlohmann::json* url = args.is_object() && args.contains("url") ? &args["url"] : nullptr;
    if (!url || !url->is_string()) return fail("open_url needs the address as the text url");
    const std::string address = url->get<std::string>();
    std::optional<std::string> with;
    if (args.contains("with") && !args["with"].is_null()) {
        const nlohmann::json& program = args["with"];
        with = program.is_string() ? program.get<std::string>() : json_text(program);
    }
    if (auto refusal = open_url_refusal(address, with, scope)) return fail(*refusal);
    if (auto opened = backend.open_with_system(address); !opened) return fail(opened.error());
    return std::string("null");
}

std::string link_click_script() {
    return script_call(kLinkClickScript, json_text(nlohmann::json{{"command", "open_url"}}));
}

}  // namespace brivane::services
