/*
 * Pins down how addresses are split into parts and which texts are refused outright. Scheme and
 * host come back in lower case, and a default port is reported as no port, so two spellings of one
 * address compare equal. A separate test covers the user name and password part.
 */
#include <gtest/gtest.h>

#include "util/url.hpp"

namespace brivane {
namespace {

TEST(Url, ParsesTheAddressesTheShellDecidesOn) {
    struct Case {
        const char* text;
        bool ok;
        const char* scheme;
        const char* host;
        int port;  // -1: none given (or the default)
        const char* path;
    };
    // Without an authority, as in mailto: or about:, the host is empty and the path is all that
    // follows the colon. https without // is refused, not read that way.
    const Case cases[] = {
        {"https://chat.brivane.ai/chat?app=desktop#x", true, "https", "chat.brivane.ai", -1, "/chat"},
        {"HTTPS://Chat.Brivane.AI", true, "https", "chat.brivane.ai", -1, "/"},
        {"https://chat.brivane.ai:443/a", true, "https", "chat.brivane.ai", -1, "/a"},
        {"https://chat.brivane.ai:8443/a", true, "https", "chat.brivane.ai", 8443, "/a"},
        {"https://user:pw@host/", true, "https", "host", -1, "/"},
        {"http://[::1]:80/x", true, "http", "[::1]", -1, "/x"},
        {"mailto:someone@example.com", true, "mailto", "", -1, "someone@example.com"},
        {"tel:+41441234567", true, "tel", "", -1, "+41441234567"},
        {"brivane://localhost/index.html", true, "brivane", "localhost", -1, "/index.html"},
        {"about:blank", true, "about", "", -1, "blank"},
        {"https://", false, "", "", -1, ""},
        {"https:chat.brivane.ai", false, "", "", -1, ""},
        {"https://a b/", false, "", "", -1, ""},
        {"https://host/\tx", false, "", "", -1, ""},
        {"https://host\\@evil/", false, "", "", -1, ""},
        {"https://host:99999/", false, "", "", -1, ""},
        {"1https://host/", false, "", "", -1, ""},
        {"no scheme", false, "", "", -1, ""},
        {"", false, "", "", -1, ""},
    };
    for (const auto& c : cases) {
        auto parts = url::parse(c.text);
        ASSERT_EQ(parts.has_value(), c.ok) << c.text;
        // Refused rows end here, so their empty scheme, host and path are never compared.
        if (!parts) continue;
        EXPECT_EQ(parts->scheme, c.scheme) << c.text;
        EXPECT_EQ(parts->host, c.host) << c.text;
        EXPECT_EQ(parts->port.value_or(-1), c.port) << c.text;
        EXPECT_EQ(parts->path, c.path) << c.text;
    }
}

TEST(Url, KeepsUserinfoDetectable) {
    EXPECT_EQ(url::parse("https://user:pw@host/")->user, "user");
    EXPECT_EQ(url::parse("https://user:pw@host/")->password, "pw");
    for (const char* named : {"https://@host/", "https://:@host/", "https://u@host/", "https://:p@host/"})
        EXPECT_TRUE(url::parse(named)->userinfo) << named;
    EXPECT_FALSE(url::parse("https://host/")->userinfo);
    // After the slash an @ belongs to the path.
    EXPECT_FALSE(url::parse("https://host/@x")->userinfo);
}

}  // namespace
}  // namespace brivane
