// Addresses of the update service: URL checks through libcurl's own parser (so
// the check and the HTTPS client agree on what an address means), endpoint
// templates and the start-up rule that every endpoint is https.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "updater/target.hpp"
#include "util/result.hpp"

namespace brivane::updater {

struct ParsedUrl {
    std::string text;    // normalised
    std::string scheme;  // lower case
};

// An absolute URL, or the parser's message.
Result<ParsedUrl> parse_url(std::string_view text);

// The running version as it goes into an address: controls, DEL, "+" and
// every non-ASCII byte become %XX (upper-case hex).
std::string encode_version(std::string_view version);

// Fills {{current_version}}, {{target}}, {{arch}} and {{bundle_type}} (also
// in their percent-encoded form, as normalisation writes them in paths) and
// parses the result.
Result<ParsedUrl> fill_endpoint(std::string_view endpoint, std::string_view current_version,
                                const Target& target);

// The start-up check of the endpoint list: each must be a URL with the
// scheme https.
Result<void> validate_endpoints(const std::vector<std::string>& endpoints);

}  // namespace brivane::updater
