// The URL opener service: `open_url`, which addresses it may hand to the
// system's default handler, and the document script that routes link clicks
// to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "acl/permissions.hpp"
#include "platform/platform.hpp"
#include "util/result.hpp"

namespace brivane::services {

// Longest address handed to the system; longer ones are refused.
inline constexpr std::size_t kMaxOpenUrlLength = 8192;

// Why `open_url` refuses a request, or nullopt when the address may be
// opened. `with` is the program the page named (nullopt for the default
// handler). The address must fall inside the page's scopes (an allow entry,
// no deny entry) and be safe to pass to a system handler.
std::optional<std::string> open_url_refusal(std::string_view url,
                                            const std::optional<std::string>& with,
                                            const acl::Scope& scope);

// open_url: hands the text `url` of `args` to the system's handler when
// open_url_refusal has no objection; the answer is null.
Result<std::string> open_url(const nlohmann::json& args, const acl::Scope& scope,
                             platform::Backend& backend);

// Whether an address is one the system handler may receive: an https address
// with a host and no user information (not even an empty one), a mailto
// address with only the ordinary header fields (to, cc, bcc, subject, body)
// and no fragment, or a tel address; printable ASCII only, nothing a handler's
// command line could split or quote differently, at most kMaxOpenUrlLength.
bool safe_for_system_handler(std::string_view url);

// Document-start script: a primary click (no Meta/Alt) on a link that opens a
// new tab (target "_blank", or Ctrl/Shift held) to an http, https, mailto or
// tel address goes to `open_url` instead of the webview.
std::string link_click_script();

}  // namespace brivane::services
