/*
 * Covers the way from the locale variables to the dictionaries used for spell checking.
 * locale_languages reads the person's languages out of the environment, and spelling_languages
 * matches them to the installed dictionaries, with English when nothing fits. Both tests are
 * tables and need no real environment or dictionaries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/spelling_languages.hpp"

namespace brivane {
namespace {

using Languages = std::vector<std::string>;

TEST(SpellingLanguages, ThePersonsLanguagesFromTheLocaleEnvironment) {
    struct Case {
        LocaleEnvironment env;
        Languages expected;
    };
    // Encoding and modifier are cut off: sr_RS.UTF-8@latin gives sr_RS. In the last row only de_DE
    // survives: empty, too short, too long and path-like entries go, and the repeat is dropped.
    const Case cases[] = {
        {{"", "", "", "de_DE.UTF-8"}, {"de_DE"}},
        {{"", "", "", "sr_RS.UTF-8@latin"}, {"sr_RS"}},
        {{"fr_CA:fr:en", "", "", "fr_CA.UTF-8"}, {"fr_CA", "fr", "en"}},
        // LC_ALL outranks LC_MESSAGES, which outranks LANG.
        {{"", "pt_BR.UTF-8", "it_IT.UTF-8", "de_DE.UTF-8"}, {"pt_BR"}},
        {{"", "", "it_IT.UTF-8", "de_DE.UTF-8"}, {"it_IT"}},
        // The C locale ignores LANGUAGE, as the C library does.
        {{"de:fr", "", "", "C.UTF-8"}, {}},
        {{"de:fr", "", "", ""}, {}},
        {{"", "POSIX", "", "de_DE.UTF-8"}, {}},
        // Junk and repeats in the list are skipped.
        {{"::x:de_DE:../etc:de_DE:toolonglanguage", "", "", "de_DE.UTF-8"}, {"de_DE"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(locale_languages(c.env), c.expected)
            << c.env.language << " / " << c.env.lc_all << " / " << c.env.lc_messages << " / " << c.env.lang;
    }
}

TEST(SpellingLanguages, MatchesInstalledDictionariesAndFallsBackToEnglish) {
    const Languages debian{"en_US", "de_DE", "de_AT", "fr_FR", "en_GB", "pt_BR"};
    struct Case {
        const char* what;
        LocaleEnvironment env;
        Languages installed;
        Languages expected;
    };
    // Results are named as installed, so pt_BR finds pt-BR and returns it with the hyphen. de_LU
    // and de_CH both lead to de_DE, which is listed once. In the last row the first four
    // preferences fill the list and en_GB is left out. With nothing installed the answer is still
    // en_US.
    const Case cases[] = {
        {"exact dictionary", {"", "", "", "de_AT.UTF-8"}, debian, {"de_AT"}},
        {"same language, home country first", {"", "", "", "de_CH.UTF-8"}, debian, {"de_DE"}},
        {"a bare language", {"fr:en", "", "", "fr_BE.UTF-8"}, debian, {"fr_FR", "en_US"}},
        {"English prefers en_US", {"en", "", "", "en_IE.UTF-8"}, debian, {"en_US"}},
        {"British English has its own", {"", "", "", "en_GB.UTF-8"}, debian, {"en_GB"}},
        {"no dictionary for the language: English",
         {"", "", "", "ja_JP.UTF-8"}, debian, {"en_US"}},
        {"the C locale: English", {"", "", "", "C.UTF-8"}, debian, {"en_US"}},
        {"only a British dictionary", {"", "", "", "ja_JP.UTF-8"}, {"en_GB", "de_DE"}, {"en_GB"}},
        {"no dictionary at all", {"", "", "", "de_DE.UTF-8"}, {}, {"en_US"}},
        {"dictionary names written with a hyphen", {"", "", "", "pt_BR.UTF-8"}, {"pt-BR"}, {"pt-BR"}},
        {"two preferences share one dictionary", {"de_LU:de_CH", "", "", "de_DE.UTF-8"}, debian, {"de_DE"}},
        {"at most four languages",
         {"de:fr:pt:en:en_GB", "", "", "de_DE.UTF-8"}, debian, {"de_DE", "fr_FR", "pt_BR", "en_US"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spelling_languages(c.env, c.installed), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace brivane
