// Addresses a page asks the shell to open. Whatever the parser makes of them,
// an address the check lets through is printable ASCII, of a scheme the
// system handler may receive, with no user information and, for mail, no
// fragment and no field separator but '&'.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/url_opener.hpp"
#include "util/url.hpp"

using namespace brivane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parts = url::parse(text);
    (void)url::host_of(text);
    if (!services::safe_for_system_handler(text)) return 0;
    if (!parts) std::abort();
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7f) std::abort();
    if (parts->scheme == "https") {
        if (parts->host.empty() || parts->userinfo) std::abort();
    } else if (parts->scheme == "mailto") {
        if (text.find('#') != std::string_view::npos || text.find(';') != std::string_view::npos) std::abort();
    } else if (parts->scheme != "tel") {
        std::abort();
    }
    return 0;
}
