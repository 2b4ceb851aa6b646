#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <string>
#include <utility>
#include <vector>

#include "look/css_text.hpp"
#include "look/own_texts.hpp"

namespace brivane::look {
namespace {

// The process runs under a locale that writes numbers with a decimal comma,
// as a German or French desktop session does, for one test.
class CommaLocale {
public:
    CommaLocale() : before_(std::setlocale(LC_ALL, nullptr)) {
        installed_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        if (installed_) std::locale::global(std::locale("de_DE.UTF-8"));
    }
    ~CommaLocale() {
        std::setlocale(LC_ALL, before_.c_str());
        std::locale::global(std::locale::classic());
    }
    bool installed() const { return installed_; }

private:
    std::string before_;
    bool installed_ = false;
};

TEST(CssText, NumbersKeepTheirDecimalPointUnderACommaLocale) {
    CommaLocale locale;
    ASSERT_TRUE(locale.installed()) << "the de_DE.UTF-8 locale is missing (scripts/deps.sh makes it)";
    char c_text[32];
    std::snprintf(c_text, sizeof c_text, "%.1f", 0.5);
    ASSERT_STREQ(c_text, "0,5") << "the locale writes a decimal comma";

    EXPECT_EQ(css_rgba({245, 242, 234, 255}), "rgba(245,242,234,1.0000)");
    EXPECT_EQ(css_rgba({27, 27, 24, 128}), "rgba(27,27,24,0.5020)");
    EXPECT_EQ(css_rgba({0, 0, 0, 0}), "rgba(0,0,0,0.0000)");
    EXPECT_EQ(decimal_text(1234.5, 1), "1234.5");
    EXPECT_EQ(decimal_text(-0.25, 2), "-0.25");
}

TEST(OwnTexts, TheLanguageFollowsTheLocaleAsTheLauncherChoosesIt) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"de_DE.UTF-8", "de"}, {"de", "de"},      {"DE_at", "de"},  {"de-AT", "de"},
        {"fr_CA.UTF-8", "fr"}, {"fr_FR@euro", "fr"}, {"FR", "fr"},  {"en_GB.UTF-8", "en"},
        {"C", "en"},           {"POSIX", "en"},   {"C.UTF-8", "en"}, {"es_ES.UTF-8", "en"},
        {"", "en"},            {"d", "en"},       {"fy_NL", "en"},
    };
    for (const auto& [locale, language] : cases) {
        EXPECT_EQ(language_of(locale), language) << locale;
        EXPECT_EQ(own_texts_for(locale).language, language) << locale;
    }
}

TEST(OwnTexts, EveryLanguageSaysEverythingAndKeepsItsSlots) {
    ASSERT_EQ(all_own_texts().size(), 3u);
    EXPECT_EQ(all_own_texts()[0].language, "en");
    for (const OwnTexts& t : all_own_texts()) {
        const std::string_view language = t.language;
        for (std::string_view text : {t.wants_microphone, t.wants_camera, t.wants_microphone_and_camera})
            EXPECT_NE(text.find("{name}"), std::string_view::npos) << language << ": " << text;
        EXPECT_NE(t.matches.find("{n}"), std::string_view::npos) << language;
        for (std::string_view text : {t.allow, t.deny, t.find, t.no_matches, t.one_match, t.previous_match,
                                      t.next_match, t.close_find, t.saved_title, t.open, t.show_in_folder})
            EXPECT_FALSE(text.empty()) << language;
        // The answers are told apart by their first letter, their access key.
        EXPECT_NE(t.allow.front(), t.deny.front()) << language;
    }
    EXPECT_EQ(fill(own_texts_for("de_DE.UTF-8").wants_microphone, "Brivane"), "Brivane möchte dein Mikrofon verwenden");
    EXPECT_EQ(fill(own_texts_for("fr_FR").matches, "12"), "12 résultats");
    EXPECT_EQ(fill(own_texts_for("C").wants_camera, "Brivane"), "Brivane wants to use your camera");
}

}  // namespace
}  // namespace brivane::look

