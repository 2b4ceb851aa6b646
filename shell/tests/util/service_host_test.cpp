/*
 * Checks which addresses count as pages of the service: its host itself and names below it,
 * whatever the scheme or port.
 */
#include <gtest/gtest.h>

#include "util/service_host.hpp"

namespace brivane {
namespace {

// A subdomain needs a full stop before the service host. evilchat.brivane.ai ends in
// chat.brivane.ai, but the character before that is an l, so it is refused.
TEST(ServiceHost, OnlyTheHostAndItsSubdomainsBelongToTheService) {
    struct Case {
        const char* url;
        bool service;
    };
    const Case cases[] = {
        {"https://chat.brivane.ai/chat?app=desktop", true},
        {"https://CHAT.Brivane.AI/", true},  // URL parsing lower-cases the host
        {"https://chat.brivane.ai:8443/x", true},
        {"http://chat.brivane.ai/", true},  // the scheme plays no part
        {"https://a.chat.brivane.ai/", true},
        {"https://x.y.z.chat.brivane.ai/", true},
        {"https://evilchat.brivane.ai/", false},  // suffix without a full stop
        {"https://chat.brivane.ai./", false},     // trailing full stop
        {"https://chat.brivane.ai.evil.example/", false},
        {"https://brivane.ai/", false},
        {"https://127.0.0.1/", false},
        {"http://[::1]/", false},
        {"http://localhost/", false},
        {"brivane://localhost/index.html", false},
        {"about:blank", false},
        {"data:text/html,<p>chat.brivane.ai</p>", false},
        {"", false},
        {"not a url", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_service_page(c.url, "chat.brivane.ai"), c.service) << c.url;
}

TEST(ServiceHost, AnEmptyServiceHostMatchesNothing) {
    // With an empty service host, a full stop plus that host is just ".", which this name ends in.
    // A bare suffix test would accept it.
    EXPECT_FALSE(is_service_host("chat.brivane.ai.", ""));
    EXPECT_FALSE(is_service_host("", ""));
}

}  // namespace
}  // namespace brivane
