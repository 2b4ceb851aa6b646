#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <string>

#include "look/css_text.hpp"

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

}  // namespace
}  // namespace brivane::look

