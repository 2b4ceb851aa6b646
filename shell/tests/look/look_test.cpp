/*
 * Checks the texts and colours the program makes itself: numbers in CSS, the language of its own
 * messages, and the choice between light and dark. Most tests are tables of inputs and expected
 * results passed to functions that take everything as arguments, so no real desktop setting is
 * needed. The number test is the exception, as it changes the locale of the whole process through
 * CommaLocale for as long as that object lives.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <string>
#include <utility>
#include <vector>

#include "look/color_scheme.hpp"
#include "look/css_text.hpp"
#include "look/own_texts.hpp"

namespace brivane::look {
namespace {

// The process runs under a locale that writes numbers with a decimal comma,
// as a German or French desktop session does, for one test.
class CommaLocale {
public:
    // setlocale returns a pointer into storage that a later call may overwrite, so the name is
    // copied into a string before the locale changes.
    CommaLocale() : before_(std::setlocale(LC_ALL, nullptr)) {
#ifdef _WIN32
        // The Windows C library names its locales its own way; its C++
        // library knows no named locale beyond "C".
        for (const char* name : {"de-DE", "German_Germany.1252", "German"}) {
            // The comparison binds before the assignment, so installed_ records whether this name
            // was accepted, and the loop stops at the first one that was.
            if ((installed_ = std::setlocale(LC_ALL, name) != nullptr)) break;
        }
#else
        installed_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        // The constructor of std::locale throws for a name it does not know, so it is reached only
        // after the C library has accepted the same name.
        if (installed_) std::locale::global(std::locale("de_DE.UTF-8"));
#endif
    }
    // Runs also when a failed ASSERT leaves the test early, so the decimal comma does not reach
    // the tests that follow.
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
    // Proves the premise first: if the locale still wrote "0.5", the checks below would pass
    // without showing anything.
    ASSERT_STREQ(c_text, "0,5") << "the locale writes a decimal comma";

    EXPECT_EQ(css_rgba({245, 242, 234, 255}), "rgba(245,242,234,1.0000)");
    // Alpha goes from 0..255 to 0..1 with four decimals: 128 / 255 is 0.50196, written as 0.5020.
    EXPECT_EQ(css_rgba({27, 27, 24, 128}), "rgba(27,27,24,0.5020)");
    EXPECT_EQ(css_rgba({0, 0, 0, 0}), "rgba(0,0,0,0.0000)");
    EXPECT_EQ(decimal_text(1234.5, 1), "1234.5");
    EXPECT_EQ(decimal_text(-0.25, 2), "-0.25");
}

// Only the language part counts, in either case, and everything unsupported falls back to English.
// "fy_NL" and "d" make sure that a matching first letter is not enough.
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
        // The count has a slot of its own, {n}, while the permission questions use {name}; fill
        // serves both, as the last checks show.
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

// The cases fix an order: a dark theme name wins over the portal, and any answer of the portal,
// even 0 for no preference, wins over GNOME's key. The name counts as dark only when it ends in
// "dark" after a hyphen or colon, in either case, so "dark-matter" stays light.
TEST(ColorScheme, DarkWhereTheThemeOrTheDesktopSaysSo) {
    using S = ColorScheme;
    struct Case {
        const char* name;
        DesktopAppearance desktop;
        S expected;
    };
    const std::vector<Case> cases = {
        {"nothing said", {std::nullopt, std::nullopt, "Adwaita", false}, S::Light},
        {"portal: prefer dark", {1u, std::nullopt, "Adwaita", false}, S::Dark},
        {"portal: prefer light", {2u, "prefer-dark", "Adwaita", false}, S::Light},
        {"portal: no preference wins over the key", {0u, "prefer-dark", "Adwaita", false}, S::Light},
        {"portal: a value it does not define", {7u, std::nullopt, "Adwaita", false}, S::Light},
        {"no portal, GNOME's key dark", {std::nullopt, "prefer-dark", "Adwaita", false}, S::Dark},
        {"no portal, GNOME's key default", {std::nullopt, "default", "Adwaita", false}, S::Light},
        {"no portal, GNOME's key light", {std::nullopt, "prefer-light", "Adwaita", false}, S::Light},
        {"a dark theme", {std::nullopt, std::nullopt, "Adwaita-dark", false}, S::Dark},
        {"a dark theme variant", {std::nullopt, std::nullopt, "Adwaita:dark", false}, S::Dark},
        {"a dark theme beats the portal's light", {2u, std::nullopt, "Yaru-Dark", false}, S::Dark},
        {"the toolkit's prefer-dark setting", {std::nullopt, std::nullopt, "Adwaita", true}, S::Dark},
        {"dark only inside the name", {std::nullopt, std::nullopt, "dark-matter", false}, S::Light},
    };
    for (const auto& c : cases) EXPECT_EQ(color_scheme_for(c.desktop), c.expected) << c.name;

    const Rgba cream{245, 242, 234, 255};
    EXPECT_EQ(window_colour(S::Light, cream), cream);
    // The dark scheme ignores the colour passed in and uses its own, while the light one returns
    // it unchanged.
    EXPECT_EQ(window_colour(S::Dark, cream), (Rgba{27, 27, 24, 255}));
}

TEST(ColorScheme, WindowsAppModeFromItsRegistryValue) {
    EXPECT_EQ(windows_color_scheme(0u), ColorScheme::Dark);
    EXPECT_EQ(windows_color_scheme(1u), ColorScheme::Light);
    // Only 0 means dark; any other number and a missing value mean light.
    EXPECT_EQ(windows_color_scheme(7u), ColorScheme::Light);
    EXPECT_EQ(windows_color_scheme(std::nullopt), ColorScheme::Light);
    EXPECT_EQ(scheme_name(ColorScheme::Dark), "dark");
    EXPECT_EQ(scheme_name(ColorScheme::Light), "light");
}

}  // namespace
}  // namespace brivane::look
