/*
 * Checks two matchers for addresses. PagePattern parses a pattern with a scheme, a host and a
 * path, and then tells whether a page's address fits it part by part. wildcard_match compares
 * plain text, with the star as its one special character.
 */
#include <gtest/gtest.h>

#include "acl/url_pattern.hpp"

namespace brivane::acl {
namespace {

TEST(PagePattern, ServiceOriginMatchesOnlyTheServiceHostOverHttpsOnTheDefaultPort) {
    auto pattern = PagePattern::parse("https://chat.brivane.ai/*");
    ASSERT_TRUE(pattern);
    struct Case {
        const char* page;
        bool match;
    };
    // The host itself is compared, not the text of the address, so the service name inside a
    // longer host, a path, a query or the user part does not match. Port 443 written out equals no
    // port for https, while 8443 does not.
    const Case cases[] = {
        {"https://chat.brivane.ai/", true},
        {"https://chat.brivane.ai", true},
        {"https://chat.brivane.ai/chat?app=desktop#top", true},
        {"https://CHAT.brivane.ai/login", true},  // the engine reports hosts in lower case anyway
        {"https://chat.brivane.ai:443/x", true},
        {"https://chat.brivane.ai:8443/x", false},
        {"http://chat.brivane.ai/", false},
        {"wss://chat.brivane.ai/", false},
        {"https://sub.chat.brivane.ai/", false},
        {"https://chat.brivane.ai.evil.example/", false},
        {"https://evilchat.brivane.ai/", false},
        {"https://chat.brivane.ai./", false},
        {"https://evil.example/https://chat.brivane.ai/", false},
        {"https://evil.example/?u=https://chat.brivane.ai/", false},
        {"https://chat.brivane.ai@evil.example/", false},
        {"brivane://localhost/index.html", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(pattern->matches(c.page), c.match) << c.page;
}

TEST(PagePattern, PathPartOfThePatternIsAWildcard) {
    auto pattern = PagePattern::parse("https://chat.brivane.ai/app/*");
    ASSERT_TRUE(pattern);
    EXPECT_TRUE(pattern->matches("https://chat.brivane.ai/app/x/y"));
    EXPECT_FALSE(pattern->matches("https://chat.brivane.ai/other"));
    EXPECT_FALSE(PagePattern::parse("not a url/*"));
    // A scheme alone is not enough for a page pattern: mailto: has no host to compare.
    EXPECT_FALSE(PagePattern::parse("mailto:*"));
}

TEST(ScopePattern, StarIsAnyRunAndEverythingElseIsLiteral) {
    EXPECT_TRUE(wildcard_match("https://*", "https://example.com/a?b#c"));
    // The star may stand for no text at all.
    EXPECT_TRUE(wildcard_match("https://*", "https://"));
    EXPECT_FALSE(wildcard_match("https://*", "HTTPS://example.com/"));
    EXPECT_FALSE(wildcard_match("https://*", "http://example.com/"));
    EXPECT_FALSE(wildcard_match("https://*", " https://example.com/"));
    EXPECT_TRUE(wildcard_match("mailto:*", "mailto:a@b.c"));
    // The pattern must fit from the first character, so tel: further inside the text does not
    // count.
    EXPECT_FALSE(wildcard_match("tel:*", "javascript:tel:1"));
    EXPECT_TRUE(wildcard_match("a*b*c", "abc"));
    // The text has no c, so the match must fail after the 300 letters and the b.
    EXPECT_FALSE(wildcard_match("a*b*c", std::string(300, 'a') + "b"));
}

}  // namespace
}  // namespace brivane::acl
