// Which pages belong to the service: those on the service host or on any of
// its subdomains. The desktop presentation is applied to those pages only.
#pragma once

#include <string_view>

namespace brivane {

// True when `host` (lower case, as URL parsing gives it) is `service_host` or
// ends with "." followed by it. Bytes are compared exactly, so a trailing dot,
// an IP address or "localhost" never match; an empty host never matches.
bool is_service_host(std::string_view host, std::string_view service_host);

// is_service_host for the host of `url`; an address without a host is not a
// service page.
bool is_service_page(std::string_view url, std::string_view service_host);

}  // namespace brivane
