/*
 * Quotes arguments into a Windows command line, splits the line again with a small parser written
 * here, and expects the same arguments back. The second test fixes the exact text for simple
 * cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/windows_command_line.hpp"

namespace brivane {
namespace {

// Splits a command line's arguments (after the program name) as the C runtime
// does, to hold the quoting against.
std::vector<std::string> split(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) return out;
        std::string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            // Backslashes are counted first because their meaning depends on what follows. Before
            // a quote each pair gives one backslash, and an odd one makes the quote literal: three
            // and a quote give \". Elsewhere they stand for themselves.
            std::size_t slashes = 0;
            while (i < line.size() && line[i] == '\\') ++slashes, ++i;
            if (i < line.size() && line[i] == '"') {
                arg.append(slashes / 2, '\\');
                if (slashes % 2) {
                    arg += '"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    arg += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(slashes, '\\');
                if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
            }
        }
        // Pushed even when empty, so "" counts as an argument.
        out.push_back(arg);
    }
}

TEST(WindowsCommandLine, EveryArgumentSplitsBackAsItWas) {
    const std::vector<std::string> args = {
        "plain", "", "two words", "tab\there", "say \"hi\"", "C:\\Program Files\\",
        "trail\\", "\\\\server\\share", "a\\\"b", "\\\"", "\"", "/S", "/D=C:\\x y",
    };
    const std::string line = windows_command_line("C:\\Program Files\\Brivane\\brivane.exe", args);
    ASSERT_EQ(line.rfind("\"C:\\Program Files\\Brivane\\brivane.exe\" ", 0), 0u);
    // The first quote followed by a space closes the program name.
    const std::string rest = line.substr(line.find("\" ") + 2);
    EXPECT_EQ(split(rest), args);
    for (const auto& a : args) EXPECT_EQ(split(windows_quote_argument(a)), std::vector<std::string>{a}) << a;
}

TEST(WindowsCommandLine, PlainArgumentsStayPlain) {
    EXPECT_EQ(windows_quote_argument("/passive"), "/passive");
    EXPECT_EQ(windows_quote_argument("C:\\dir\\"), "C:\\dir\\");
    EXPECT_EQ(windows_quote_argument(""), "\"\"");
    // The last backslash is doubled, or it would escape the closing quote.
    EXPECT_EQ(windows_quote_argument("a b\\"), "\"a b\\\\\"");
}

}  // namespace
}  // namespace brivane
