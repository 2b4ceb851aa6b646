#include <gtest/gtest.h>

#include "services/url_opener.hpp"
#include "support/channel_harness.hpp"

namespace brivane::test {
namespace {

using nlohmann::json;

// What a hostile page could hand to the system's handlers. Only the addresses
// marked `opens` may reach the handler, checked where it is called.
struct Case {
    std::string url;
    bool opens;
};

std::vector<Case> cases() {
    std::vector<Case> c = {
        {"https://example.com/", true},
        {"https://example.com/path?q=1&r=%22x%22#frag", true},
        {"https://example.com:8443/a|b^c{d}", true},
        {"https://medium.example/@someone/post", true},
        {"https://[2001:db8::1]/", true},
        {"mailto:help@brivane.ai?subject=Hello%20there&body=Hi", true},
        {"mailto:help@brivane.ai", true},
        {"mailto:a@example.com?CC=b@example.com&bcc=c@example.com&to=d@example.com&&body=x", true},
        {"tel:+41441234567", true},
        {"https://example.com/" + std::string(services::kMaxOpenUrlLength - 20, 'a'), true},

        {"http://example.com/", false},
        {"file:///etc/passwd", false},
        {"FILE:///etc/passwd", false},
        {"smb://attacker.example/share/payload.exe", false},
        {"\\\\attacker.example\\share\\payload.exe", false},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"jAvAsCrIpT:alert(1)", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"blob:https://chat.brivane.ai/0b6f2e3c", false},
        {"vbscript:msgbox(1)", false},
        {"ms-msdt:/id PCWDiagnostic", false},
        {"search-ms:query=invoice&crumb=location:\\\\attacker.example", false},
        {"brivane://localhost/index.html", false},
        {"HTTPS://example.com/", false},  // the scopes name the scheme in lower case
        {"https:example.com", false},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"https://user:secret@example.com/", false},
        {"https://chat.brivane.ai@evil.example/", false},
        {"https://@evil.example/", false},
        {"https://example.com\\@evil.example/", false},
        {"https://example.com/..\\..\\windows", false},
        {"https://example.com/a\tb", false},
        {"https://example.com/a\nb", false},
        {"https://example.com/\r\nSet-Cookie: x", false},
        {std::string("https://example.com/a\0b", 23), false},
        {"https://example.com/\x01", false},
        {"https://example.com/\x7f", false},
        {"https://example.com/ --proxy-server=evil", false},
        {" https://example.com/", false},
        {"https://example.com/\" --new-window \"", false},
        {"https://example.com/`id`", false},
        {"https://example.com/<x>", false},
        {"https://ex\xc3\xa4mple.com/", false},          // raw non-ASCII
        {"https://example.com/\xe2\x80\xae" "fdp.exe", false},  // right-to-left override
        {"https://example.com:99999/", false},
        {"https://example.com/" + std::string(services::kMaxOpenUrlLength, 'a'), false},
        {"mailto:x@example.com?attach=/etc/passwd", false},
        {"mailto:x@example.com?subject=hi&Attachment=~/.ssh/id_ed25519", false},
        {"mailto:x@example.com?%61ttach=/home/user/.gnupg", false},
        {"mailto:x@example.com?subject=hi&ATTACH%20=x", false},
        {"mailto:a@example.com#?attach=/etc/passwd", false},
        {"mailto:a@example.com?subject=x;attach=/etc/passwd", false},
        {"mailto:a@example.com?attach%00=/etc/passwd", false},
        {"mailto:a@example.com?x-mailer=evil", false},
        {"mailto:a@example.com#top", false},
        {"https://:@evil.example/", false},
        {"https://:p@evil.example/", false},
        {"tel:", false},
        {"", false},
    };
    return c;
}

TEST(OpenUrl, OnlySafeHttpsMailtoAndTelAddressesReachTheSystemHandler) {
    for (const char* page : {kLauncher, kServicePage}) {
        for (const auto& c : cases()) {
            ChannelHarness h;
            auto reply = h.call(page, "open_url", {{"url", c.url}, {"with", nullptr}});
            if (c.opens) {
                EXPECT_EQ(reply->result(), "resolve:null") << c.url;
                EXPECT_EQ(h.backend.opened, std::vector<std::string>{c.url}) << c.url;
            } else if (c.url.size() <= 200) {
                EXPECT_EQ(reply->result(), "reject:" + json("Not allowed to open url " + c.url)
                                                           .dump(-1, ' ', false, json::error_handler_t::replace))
                    << c.url;
            } else {
                // A long address is named by its beginning only.
                EXPECT_EQ(reply->result().rfind("reject:\"Not allowed to open url " + c.url.substr(0, 100), 0), 0u);
                EXPECT_LT(reply->result().size(), 300u);
                EXPECT_TRUE(h.backend.opened.empty()) << c.url;
            }
        }
    }
}

TEST(OpenUrl, ANamedProgramIsNeverAllowed) {
    ChannelHarness h;
    EXPECT_EQ(h.call(kLauncher, "open_url", {{"url", "https://example.com/"}, {"with", "firefox"}})->result(),
              "reject:\"Not allowed to open url https://example.com/ with firefox\"");
    EXPECT_EQ(h.call(kServicePage, "open_url", {{"url", "https://example.com/"}, {"with", ""}})->result(),
              "reject:\"Not allowed to open url https://example.com/ with \"");
    EXPECT_EQ(h.call(kServicePage, "open_url", {{"url", "https://example.com/"}, {"with", 3}})->result(),
              "reject:\"Not allowed to open url https://example.com/ with 3\"");
    EXPECT_TRUE(h.backend.opened.empty());
}

TEST(OpenUrl, MissingAddressAndSystemFailuresAreRejectionTexts) {
    ChannelHarness h;
    EXPECT_EQ(h.call(kLauncher, "open_url")->result(),
              "reject:\"open_url needs the address as the text url\"");
    EXPECT_EQ(h.call(kLauncher, "open_url", {{"url", 5}})->result(),
              "reject:\"open_url needs the address as the text url\"");
    h.backend.open_error = "no application is registered as handling this file";
    EXPECT_EQ(h.call(kServicePage, "open_url", {{"url", "tel:+1555"}})->result(),
              "reject:\"no application is registered as handling this file\"");
}

}  // namespace
}  // namespace brivane::test
