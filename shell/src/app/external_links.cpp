#include "app/external_links.hpp"

#include "services/url_opener.hpp"

namespace brivane {

bool opens_in_browser(std::string_view url) { return services::safe_for_system_handler(url); }

Result<void> open_in_browser(platform::Backend& backend, const std::string& url) {
    // Asked again here: the menu was built a moment ago, and this is the
    // last point before the address leaves the program.
    if (!opens_in_browser(url)) return fail("Not allowed to open url " + url);
    return backend.open_with_system(url);
}

void add_link_hooks(platform::Hooks& hooks, platform::Backend& backend) {
    hooks.link_opens_in_browser = [](const std::string& url) { return opens_in_browser(url); };
    hooks.open_link_in_browser = [&backend](const std::string& url) {
        // Nothing to tell the person about a refusal: the entry is offered
        // only for addresses that pass.
        (void)open_in_browser(backend, url);
    };
}

}  // namespace brivane
