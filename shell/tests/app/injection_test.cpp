/*
 * Checks the script that carries a stylesheet into a page: json_string turns the CSS into a quoted
 * literal, and compose_injection_script sets it between an assignment and the bridge code. The
 * script test builds its expectation with json_string, so the escaping itself is pinned only by
 * the table of cases.
 */
#include <gtest/gtest.h>

#include "app/injection.hpp"
#include "util/json_text.hpp"

namespace brivane {
namespace {

TEST(JsonString, EscapesOnlyWhatJsonRequires) {
    struct Case {
        // As std::string the lone NUL input keeps its length of 1; a const char* would read it as
        // empty.
        std::string in, out;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"a\"b", R"("a\"b")"},
        {"a\\b", R"("a\\b")"},
        {"\r\n\t\b\f", R"("\r\n\t\b\f")"},
        {std::string("\0", 1), R"("\u0000")"},
        {"\x01\x1f\x0b", R"("\u0001\u001f\u000b")"},
        {"\x7f", "\"\x7f\""},                          // DEL is not below U+0020
        {"a/b</style>", R"("a/b</style>")"},           // the solidus stays
        {"\xe2\x80\xa8 \xc3\xa9 \xf0\x9f\x98\x80",     // U+2028, é, an emoji: raw bytes
         "\"\xe2\x80\xa8 \xc3\xa9 \xf0\x9f\x98\x80\""},
    };
    for (const auto& c : cases) EXPECT_EQ(json_string(c.in), c.out) << "input: " << c.in;
}

TEST(InjectionScript, IsPrefixLiteralSemicolonNewlineBridge) {
    const std::string css = "html{}\r\n.a::before{content:\"\\\"}";
    const std::string bridge = "(function(){'use strict';})();\r\n";
    const std::string script = compose_injection_script(css, bridge);
    const std::string prefix = "window.__BRIVANE_DESKTOP_CSS__ = ";
    ASSERT_EQ(prefix.size(), 33u);
    EXPECT_EQ(script, prefix + json_string(css) + ";\n" + bridge);
    // Here 33 + 38 + 2 + 32 = 105: the 31 bytes of CSS gain five backslashes and two quotes.
    EXPECT_EQ(script.size(), 33 + json_string(css).size() + 2 + bridge.size());
}

}  // namespace
}  // namespace brivane
