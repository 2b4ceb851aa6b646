#include <gtest/gtest.h>

#include "updater/semver.hpp"

namespace brivane::updater {
namespace {

int order(const char* a, const char* b) {
    auto x = parse_semver(a), y = parse_semver(b);
    EXPECT_TRUE(x.ok()) << a << ": " << (x ? "" : x.error());
    EXPECT_TRUE(y.ok()) << b << ": " << (y ? "" : y.error());
    if (!x || !y) return 99;
    auto c = compare(*x, *y);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

TEST(SemVer, OrdersVersionsIncludingPreReleaseAndBuildMetadata) {
    struct Case {
        const char *a, *b;
        int expected;
    };
    const Case cases[] = {
        {"1.2.0", "1.1.1", 1},
        {"1.1.1", "1.1.1", 0},
        {"10.0.0", "9.99.99", 1},
        {"1.1.10", "1.1.9", 1},
        {"1.2.0-beta.1", "1.2.0", -1},
        {"1.0.0-alpha", "1.0.0-alpha.1", -1},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},  // numeric below alphanumeric
        {"1.0.0-beta.2", "1.0.0-beta.11", -1},       // numeric by value
        {"1.0.0-beta.11", "1.0.0-rc.1", -1},
        // Build metadata decides only when everything else is equal.
        {"1.1.1+7", "1.1.1", 1},
        {"1.1.1", "1.1.1+0", -1},  // absent ranks below any identifier
        {"1.1.1+build.2", "1.1.1+build.10", -1},
        {"1.1.1+007", "1.1.1+7", 1},  // same value, more leading zeros ranks higher
        {"1.1.1+7", "1.1.1+a", -1},   // all-digit below any other
        {"1.1.1+b", "1.1.1+a", 1},
        {"1.1.1+a.b", "1.1.1+a", 1},  // longer list when the rest is equal
        {"1.1.1+Z", "1.1.1+a", -1},   // ASCII order
        {"1.2.0-beta+9", "1.2.0", -1},
        {"1.1.1+99999999999999999999999", "1.1.1+99999999999999999999998", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(order(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(SemVer, RejectsWhatIsNotStrictSemanticVersioning) {
    for (const char* bad : {"", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.3-01", "1.2.3-", "1.2.3+", "1.2.3-a..b",
                            "1.2.3 ", "v1.2.3", "1.2.3-ä", "1.2.x", "18446744073709551616.0.0"}) {
        EXPECT_FALSE(parse_semver(bad).ok()) << bad;
    }
    auto v = parse_semver("1.2.0-rc.1+build.5");
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v->text(), "1.2.0-rc.1+build.5");
}

}  // namespace
}  // namespace brivane::updater
