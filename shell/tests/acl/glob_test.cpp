/*
 * Checks glob_match with a table of patterns and names, then with a pattern of many stars that
 * tests its running time.
 */
#include <gtest/gtest.h>

#include "acl/glob.hpp"

namespace brivane::acl {
namespace {

TEST(Glob, MatchesWholeWindowNames) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // The pattern has to cover the whole name: main fits neither main2 nor mai, and *-view refuses
    // main-view-x because text follows the suffix.
    const Case cases[] = {
        {"main", "main", true},
        {"main", "Main", false},
        {"main", "main2", false},
        {"main", "mai", false},
        {"main", "", false},
        {"*", "", true},
        {"*", "anything", true},
        {"main*", "main-settings", true},
        {"*-view", "main-view", true},
        {"*-view", "main-view-x", false},
        {"m?in", "main", true},
        {"m?in", "min", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"[mn]ain", "nain", true},
        {"[!m]ain", "main", false},
        {"[!m]ain", "rain", true},
        {"win[0-9]", "win7", true},
        {"win[0-9]", "winx", false},
        {"[main", "[main", true},  // an unclosed class is literal text
        {"**", "x", true},
    };
    for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST(Glob, StaysFastOnPathologicalPatterns) {
    // Would take exponential time with a naive backtracking matcher.
    std::string text(200, 'a');
    // The text holds no b, so no division of the 200 letters among the stars can match, and trying
    // each division would take far too long.
    EXPECT_FALSE(glob_match("*a*a*a*a*a*a*a*a*a*a*b", text));
}

}  // namespace
}  // namespace brivane::acl
