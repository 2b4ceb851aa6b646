/*
 * Checks the path from a configured endpoint to the package to download. Endpoints are validated
 * and their placeholders filled with the target and current version; the reply is parsed into a
 * manifest, from which select_download picks the entry for a target. Parsing has three outcomes:
 * valid, JSON that breaks a manifest rule, and a body that is not JSON. A platform absent from a
 * well-formed manifest is not a parse failure and shows up only at selection. Most error texts are
 * compared exactly, so rewording a message means changing its row here.
 */
#include <gtest/gtest.h>

#include "updater/endpoint.hpp"
#include "updater/manifest.hpp"

namespace brivane::updater {
namespace {

// The bundle type makes the lookup try windows-x86_64-nsis first and windows-x86_64 second.
const Target kWindows{"windows", "x86_64", std::string("nsis")};

ManifestOutcome parse(const std::string& body) { return parse_manifest(body); }

// The dynamic form carries one url and signature at the top level, while the static form has a
// table of platforms.
TEST(Manifest, ReadsStaticAndDynamicForms) {
    auto dynamic = parse(R"({"version":"vv1.2.0","notes":null,"pub_date":"2026-12-15T10:00:00.25+01:30",
                              "url":"https://cdn.example/a%20b.exe?x=1","signature":"c2ln"})");
    // This has to be an ASSERT: the lines below dereference the manifest, so the test must stop
    // here if there is none.
    ASSERT_EQ(dynamic.kind, ManifestOutcome::Kind::Valid) << dynamic.message;
    // Both leading v letters are stripped. A capital V is not, as the table of invalid documents
    // shows.
    EXPECT_EQ(dynamic.manifest->version.text(), "1.2.0");
    EXPECT_FALSE(dynamic.manifest->notes);
    // The offset is kept in minutes: +01:30 is 60 + 30 = 90.
    EXPECT_EQ(dynamic.manifest->pub_date->offset_minutes, 90);
    // A fraction of a second is scaled to nanoseconds, so .25 gives 250000000 and not 25.
    EXPECT_EQ(dynamic.manifest->pub_date->nanosecond, 250000000u);
    auto entry = select_download(*dynamic.manifest, kWindows);
    ASSERT_TRUE(entry.ok());
    EXPECT_EQ(entry->signature, "c2ln");

    // With a platform table the top-level url and signature are ignored, and a
    // repeated key keeps its last value.
    auto fixed = parse(R"({"name":"1.0.0","name":"1.3.0+7","notes":"n","url":"https://top/x","signature":"top",
        "platforms":{"linux-x86_64":{"url":"https://l/x","signature":"l","extra":1},
                     "windows-x86_64":{"url":"https://w/plain","signature":"w"},
                     "windows-x86_64-nsis":{"url":"https://w/nsis","signature":"wn"}}})");
    ASSERT_EQ(fixed.kind, ManifestOutcome::Kind::Valid) << fixed.message;
    // name is accepted in place of version. Build metadata after the plus sign is kept in the
    // text, and the unknown field extra in the linux entry does no harm.
    EXPECT_EQ(fixed.manifest->version.text(), "1.3.0+7");
    EXPECT_EQ(*fixed.manifest->notes, "n");
    // The same manifest gives two answers. The more specific key wins when the target has a bundle
    // type; without one only the plain key is looked up, and the nsis entry is not used as a
    // substitute.
    EXPECT_EQ(select_download(*fixed.manifest, kWindows)->url, "https://w/nsis");
    EXPECT_EQ(select_download(*fixed.manifest, Target{"windows", "x86_64", std::nullopt})->url, "https://w/plain");
}

// Each document breaks a rule, and the message must name the field concerned and, inside the
// table, the platform entry too.
TEST(Manifest, NamesWhatMakesADocumentInvalid) {
    struct Case {
        const char* body;
        const char* message;  // exact, or a prefix when it ends in '*'
    };
    // Some rows depend on the order of the checks: an empty object reports the version, and a
    // document with only a version reports the url before the signature. version and name together
    // are a duplicate because both fill one field, unlike one key written twice, where the last
    // value wins. A null url counts as not set. A date needs the T separator and an offset, and
    // its day must exist in that month, so 30 February is refused.
    const Case cases[] = {
        {R"({})", "missing field `version`"},
        {R"({"version":"1.2.0","name":"1.2.0","url":"https://a/b","signature":"s"})", "duplicate field `version`"},
        {R"({"version":120})", "invalid type: number, expected a semver version string for `version`"},
        {R"({"version":"1.2"})", "invalid value for `version`: *"},
        {R"({"version":"V1.2.0","url":"https://a/b","signature":"s"})", "invalid value for `version`: *"},
        {R"({"version":"1.2.0"})", "the `url` field was not set on the updater response"},
        {R"({"version":"1.2.0","url":null,"signature":"s"})", "the `url` field was not set on the updater response"},
        {R"({"version":"1.2.0","url":"https://a/b"})", "the `signature` field was not set on the updater response"},
        {R"({"version":"1.2.0","url":"not a url","signature":"s"})", "invalid value for `url`: *"},
        // A host that decodes to a control character would be kept as a text that no longer parses.
        {R"({"version":"1.2.0","url":"https://%7fr/p.zip","signature":"s"})",
         "invalid value for `url`: invalid URL `https://%7fr/p.zip`: *"},
        {R"({"version":"1.2.0","url":"https://a%00b/p.zip","signature":"s"})", "invalid value for `url`: *"},
        {R"({"version":"1.2.0","url":"https://a%20b/p.zip","signature":"s"})", "invalid value for `url`: *"},
        {R"({"version":"1.2.0","notes":5,"url":"https://a/b","signature":"s"})", "invalid type: number, expected a string for `notes`"},
        {R"({"version":"1.2.0","pub_date":"2026-12-15 10:00:00","url":"https://a/b","signature":"s"})",
         "invalid value for `pub_date`: *"},
        {R"({"version":"1.2.0","pub_date":"2026-02-30T10:00:00Z","url":"https://a/b","signature":"s"})",
         "invalid value for `pub_date`: day out of range"},
        {R"({"version":"1.2.0","platforms":[]})", "invalid type: array, expected an object for `platforms`"},
        // Every entry is checked, not only this platform's.
        {R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"https://w/x","signature":"w"},
            "darwin-aarch64":{"url":"https://d/x"}}})", "missing field `signature` in platform entry `darwin-aarch64`"},
        {R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"/relative","signature":"s"}}})",
         "platform entry `linux-x86_64`: invalid value for `url`: *"},
        {R"(["version","1.2.0"])", "invalid type: array, expected an update manifest object for `manifest`"},
        // Packages come over TLS only, for every platform.
        {R"({"version":"1.2.0","url":"http://cdn.example/p.exe","signature":"s"})",
         "invalid value for `url`: `http://cdn.example/p.exe` is not an https address"},
        {R"({"version":"1.2.0","url":"file:///tmp/p.exe","signature":"s"})",
         "invalid value for `url`: `file:///tmp/p.exe` is not an https address"},
        {R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"https://w/x","signature":"w"},
            "linux-x86_64":{"url":"ftp://l.example/x.deb","signature":"l"}}})",
         "platform entry `linux-x86_64`: invalid value for `url`: `ftp://l.example/x.deb` is not an https address"},
    };
    for (const auto& c : cases) {
        auto got = parse(c.body);
        ASSERT_EQ(got.kind, ManifestOutcome::Kind::Invalid) << c.body;
        std::string expected = c.message;
        // The star is removed and the rest compared as a prefix, which leaves the detail after it
        // free to change. rfind with position 0 can match only at the very start, so a result of 0
        // means that the message begins with the expected text. back() requires a message that is
        // not empty.
        if (expected.back() == '*') {
            EXPECT_EQ(got.message.rfind(expected.substr(0, expected.size() - 1), 0), 0u) << got.message;
        } else {
            EXPECT_EQ(got.message, expected) << c.body;
        }
    }
    // An HTML error page gets its own kind, so a caller can tell a reply that is no JSON at all
    // from a faulty manifest.
    auto html = parse("<!doctype html><title>502</title>");
    EXPECT_EQ(html.kind, ManifestOutcome::Kind::NotJson);
    EXPECT_EQ(html.message.rfind("error decoding response body: ", 0), 0u) << html.message;
}

TEST(Manifest, MissingPlatformNamesEveryCandidateKey) {
    // The manifest is valid although it offers nothing for Windows, because parsing does not know
    // the target.
    auto m = parse(R"({"version":"v1.1.1","platforms":{"linux-x86_64":{"url":"https://l/x","signature":"l"}}})");
    ASSERT_EQ(m.kind, ManifestOutcome::Kind::Valid);
    // The error lists the keys in the order they were tried, most specific first.
    auto entry = select_download(*m.manifest, kWindows);
    ASSERT_FALSE(entry.ok());
    EXPECT_EQ(entry.error(),
              "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were found in the "
              "response `platforms` object");
    // Without a bundle type there is a single candidate, and the message still shows it as a list.
    EXPECT_EQ(select_download(*m.manifest, Target{"windows", "x86_64", std::nullopt}).error(),
              "None of the fallback platforms `[\"windows-x86_64\"]` were found in the response `platforms` object");
}

TEST(Endpoint, FillsTemplatesInPathAndQuery) {
    // Inserted values are percent-encoded byte by byte. The plus sign becomes %2B, since a bare
    // plus in a query is often read as a space; ü is two bytes in UTF-8 and gives %C3%BC; the
    // control character gives %01.
    auto url = fill_endpoint("https://u.example/update/{{target}}/{{arch}}/{{current_version}}?kind={{bundle_type}}",
                             "1.1.1+ü\x01", kWindows);
    ASSERT_TRUE(url.ok()) << url.error();
    EXPECT_EQ(url->text, "https://u.example/update/windows/x86_64/1.1.1%2B%C3%BC%01?kind=nsis");
    // Placeholders are also recognised when their braces are already percent-encoded. A target
    // without a bundle type puts the word unknown in its place.
    auto encoded = fill_endpoint("https://u.example/%7B%7Btarget%7D%7D/x?b={{bundle_type}}", "1.1.1",
                                 Target{"linux", "aarch64", std::nullopt});
    ASSERT_TRUE(encoded.ok());
    EXPECT_EQ(encoded->text, "https://u.example/linux/x?b=unknown");
    // A placeholder in the port does not work: filling covers path and query, and a port has to be
    // a number.
    EXPECT_FALSE(fill_endpoint("https://u.example:{{arch}}/", "1.1.1", kWindows).ok());
}

// One bad endpoint fails the whole list, even when the one before it is fine. An address without a
// scheme is refused too, but its message is not fixed here.
TEST(Endpoint, StartUpRefusesAnythingButHttps) {
    EXPECT_TRUE(validate_endpoints({"https://chat.brivane.ai/updates/latest.json"}).ok());
    EXPECT_EQ(validate_endpoints({"https://a/x", "http://chat.brivane.ai/updates/latest.json"}).error(),
              "The configured updater endpoint must use a secure protocol like `https`.");
    EXPECT_FALSE(validate_endpoints({"chat.brivane.ai/updates"}).ok());
    for (const char* other : {"file:///srv/latest.json", "ftp://chat.brivane.ai/latest.json"})
        EXPECT_EQ(validate_endpoints({other}).error(),
                  "The configured updater endpoint must use a secure protocol like `https`.")
            << other;
}

}  // namespace
}  // namespace brivane::updater
