/*
 * Checks the texts shown when the WebView2 runtime is missing: their table must run parallel to
 * the error screen's, and both lookups must pick the same language for a locale.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/engine_failure.hpp"
#include "engine/runtime_missing.hpp"
#include "util/url.hpp"

namespace brivane::engine {
namespace {

TEST(RuntimeMissing, SpeaksTheLaunchersLanguagesChosenTheSameWay) {
    // A size mismatch has to end the test here, because the loop reads both tables with the same
    // index and would run past the end of the shorter one.
    ASSERT_EQ(runtime_missing_texts().size(), error_screen_texts().size());
    for (std::size_t i = 0; i < runtime_missing_texts().size(); ++i) {
        const RuntimeMissingTexts& texts = runtime_missing_texts()[i];
        EXPECT_EQ(texts.language, error_screen_texts()[i].language);
        EXPECT_NE(texts.message.find("WebView2"), std::string_view::npos) << texts.language;
        EXPECT_FALSE(texts.download.empty()) << texts.language;
    }
    // Windows names its languages "de-DE"; the C library "de_DE.UTF-8".
    const std::vector<std::pair<std::string, std::string>> cases{
        {"de-DE", "de"}, {"de-CH", "de"}, {"DE", "de"},    {"fr-FR", "fr"}, {"fr-CA", "fr"},
        {"en-US", "en"}, {"es-ES", "en"}, {"", "en"},      {"d", "en"},     {"fr_FR.UTF-8", "fr"},
    };
    for (const auto& [locale, language] : cases) {
        EXPECT_EQ(runtime_missing_texts_for(locale).language, language) << locale;
        // Compared with the error screen's own lookup as well, so changing the language rule in
        // one place alone fails here.
        EXPECT_EQ(runtime_missing_texts_for(locale).language, error_screen_texts_for(locale).language)
            << locale;
    }
}

TEST(RuntimeMissing, TheDownloadPageIsAnHttpsAddress) {
    const auto url = url::parse(kWebView2DownloadUrl);
    // Stops before the dereference below when the address does not parse.
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme, "https");
}

}  // namespace
}  // namespace brivane::engine
