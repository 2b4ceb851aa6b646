#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/external_links.hpp"
#include "support/fake_platform.hpp"

namespace brivane {
namespace {

// "Open Link in Browser" hands out exactly what a page's open_url call may
// hand out, through the hooks start-up gives the backend.
TEST(ExternalLinks, TheContextMenuOpensOnlyWhatTheSystemHandlerMayReceive) {
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"https://docs.brivane.ai/plans", true},
        {"mailto:help@brivane.ai", true},
        {"tel:+15550100", true},
        {"http://docs.brivane.ai/plans", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://chat.brivane.ai@evil.example/", false},
        {"mailto:a@b.example?attach=/home/me/.ssh/id_ed25519", false},
        {"", false},
    };
    test::FakeBackend backend;
    platform::Hooks hooks;
    add_link_hooks(hooks, backend);
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(hooks.link_opens_in_browser(c.url), c.opens) << c.url;
        hooks.open_link_in_browser(c.url);
        if (c.opens) expected.push_back(c.url);
    }
    EXPECT_EQ(backend.opened, expected);
}

}  // namespace
}  // namespace brivane
