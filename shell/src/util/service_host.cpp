/*
 * Compares hosts byte by byte, a page's host being taken from its address first.
 */
#include "util/service_host.hpp"

#include "util/url.hpp"

namespace brivane {

bool is_service_host(std::string_view host, std::string_view service_host) {
    if (host.empty() || service_host.empty()) return false;
    if (host == service_host) return true;
    // For "example.com", "app.example.com" matches but "badexample.com" fails the dot test; the
    // size test keeps the index from wrapping.
    return host.size() > service_host.size() && host.ends_with(service_host) &&
           host[host.size() - service_host.size() - 1] == '.';
}

bool is_service_page(std::string_view url, std::string_view service_host) {
    return is_service_host(url::host_of(url), service_host);
}

}  // namespace brivane
