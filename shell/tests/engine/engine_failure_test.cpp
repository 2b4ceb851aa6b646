/*
 * Checks how a fatal engine message about a process that cannot start is recognised, reported and
 * turned into a start with the error screen. The recognition looks at the message's severity, log
 * domain and opening words; the argument helpers then put a marker in front of the command line
 * and take it off again for a retry. The remaining tests cover the screen's language and compare
 * its texts with the copy kept in the launcher page.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine_failure.hpp"

namespace brivane::engine {
namespace {

// Three conditions must hold together: the message is fatal, its domain is missing or empty, and
// it begins with one of the known openings. Libraries that name their domain are refused even with
// the same words, and so is an opening that appears later in the text or lacks its colon.
TEST(EngineFailure, OnlyTheEnginesFatalSpawnFailureIsRecognised) {
    const std::string spawn =
        "Unable to spawn a new child process: Failed to spawn child process "
        "\u201c/usr/lib/x86_64-linux-gnu/webkitgtk-6.0/WebKitNetworkProcess\u201d (Permission denied)";
    struct Case {
        const char* what;
        bool fatal;
        std::optional<std::string_view> domain;
        std::string message;
        bool recognised;
    };
    const std::vector<Case> cases{
        {"the engine's report, no domain", true, std::nullopt, spawn, true},
        {"the engine's report, empty domain", true, "", spawn, true},
        {"a bubblewrap that cannot start", true, std::nullopt,
         "Unable to spawn a new child process: Failed to execute child process \u201cbwrap\u201d", true},
        {"a sandboxed process that never reported back", true, std::nullopt,
         "readPIDFromPeer: Unexpected short read from PID socket. (This usually means the auxiliary process "
         "crashed immediately. Investigate that instead!)",
         true},
        {"the same words, not fatal", false, std::nullopt, spawn, false},
        {"the sandbox's words from elsewhere", true, "GLib-GIO", "readPIDFromPeer: x", false},
        {"the same words from another library", true, "Gtk", spawn, false},
        {"the same words from GLib", true, "GLib", spawn, false},
        {"another fatal error", true, std::nullopt, "Unable to create sandbox extension", false},
        {"the words later in the text", true, std::nullopt, "x Unable to spawn a new child process: y", false},
        {"the opening without its reason separator", true, std::nullopt, "Unable to spawn a new child process",
         false},
        {"empty", true, std::nullopt, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_process_start_failure(c.fatal, c.domain, c.message), c.recognised) << c.what;
    }
}

TEST(EngineFailure, TheLineSaysTheReasonOnOneLine) {
    // The line break inside the message becomes a space, so the report stays a single line.
    EXPECT_EQ(process_start_failure_line("Unable to spawn a new child process: no\nway"),
              "the engine cannot start a process of its own (Unable to spawn a new child process: no way); "
              "showing the error screen");
}

TEST(EngineFailure, ArgumentsThereAndBackAgain) {
    using Args = std::vector<std::string>;
    const std::string flag(kErrorScreenArgument);
    struct Case {
        Args given;
        Args screen;
    };
    const std::vector<Case> cases{
        {{}, {flag}},
        {{"--verbose", "x"}, {flag, "--verbose", "x"}},
        // The person's own copy of the argument later on stays theirs.
        {{"a", flag}, {flag, "a", flag}},
        // Already the screen's arguments: not wrapped twice.
        {{flag, "a"}, {flag, "a"}},
    };
    for (const Case& c : cases) {
        // The marker goes in front unless it is there already, and starting again removes just
        // that one. From {a, flag} comes {flag, a, flag} and then {a, flag} again, which no longer
        // counts as a screen start because the marker is not first. For {flag} the result is an
        // empty list, which is not the same as nullopt.
        const Args screen = error_screen_arguments(c.given);
        EXPECT_EQ(screen, c.screen);
        const auto again = arguments_to_start_again(screen);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(arguments_to_start_again(*again), std::nullopt) << "Try again starts normally";
    }
    EXPECT_EQ(arguments_to_start_again({"--verbose", "x"}), std::nullopt);
    EXPECT_EQ(arguments_to_start_again({}), std::nullopt);
    EXPECT_EQ(arguments_to_start_again({"a", flag}), std::nullopt) << "only in first place";
    EXPECT_EQ(arguments_to_start_again({flag + "=1"}), std::nullopt);
    EXPECT_EQ(arguments_to_start_again({flag, "--verbose"}), Args{"--verbose"});
}

TEST(EngineFailure, TheLanguageFollowsTheLocaleAsTheLauncherChoosesIt) {
    // The language part is matched without regard to case, and region, encoding and modifier are
    // ignored. Anything other than German or French falls back to English, including an empty
    // locale and a lone d.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"de_DE.UTF-8", "de"}, {"de", "de"},          {"DE_at", "de"},
        {"fr_CA.UTF-8", "fr"}, {"fr_FR@euro", "fr"},  {"en_GB.UTF-8", "en"},
        {"C", "en"},           {"POSIX", "en"},       {"C.UTF-8", "en"},
        {"es_ES.UTF-8", "en"}, {"", "en"},            {"d", "en"},
    };
    for (const auto& [locale, language] : cases) {
        EXPECT_EQ(error_screen_texts_for(locale).language, language) << locale;
    }
}

// The launcher page keeps its own copy of the texts in its script; the two
// must say the same in each language. Reads the quoted value of `key` in the
// `language` block of the page's texts, with the script's \uXXXX escapes
// turned into UTF-8.
std::string page_text(const std::string& page, const std::string& language, const std::string& key) {
    // The search relies on the page's layout: a language block is indented by four spaces and its
    // keys by six. Reindenting the script there makes this return one of the bracketed notes
    // instead of a text.
    const std::size_t block = page.find("\n    " + language + ": {");
    if (block == std::string::npos) return "(no " + language + " block)";
    const std::size_t end = page.find('}', block);
    const std::size_t at = page.find("\n      " + key + ": ", block);
    // A key found past the closing brace belongs to a later language.
    if (at == std::string::npos || at > end) return "(no " + key + ")";
    // Skips the key and nine more characters: the newline, six spaces, the colon and a space. For
    // wrong that is 14, which lands on the opening quote.
    std::size_t i = at + key.size() + 9;
    const char quote = page[i++];
    std::string out;
    for (; i < page.size() && page[i] != quote; ++i) {
        if (page[i] != '\\') {
            out += page[i];
            continue;
        }
        ++i;
        if (page[i] != 'u') {
            // Other escapes keep just the character after the backslash, which is right for an
            // escaped quote.
            out += page[i];
            continue;
        }
        const unsigned code = static_cast<unsigned>(std::stoul(page.substr(i + 1, 4), nullptr, 16));
        // Stops on the last hex digit; the loop's own increment then moves past it.
        i += 4;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            // Two bytes: 00FC becomes C3 BC.
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            // Three bytes: 2026 becomes E2 80 A6.
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

TEST(EngineFailure, TheLauncherPageSaysTheSame) {
    const char* dir = std::getenv("BRIVANE_SOURCE_DIR");
    std::ifstream in(std::string(dir ? dir : ".") + "/src/index.html", std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string page = read.str();
    // A file that cannot be opened reads as an empty string without an error, so this stops the
    // test before the comparisons.
    ASSERT_FALSE(page.empty());
    ASSERT_EQ(error_screen_texts().size(), 3u);
    for (const ErrorScreenTexts& texts : error_screen_texts()) {
        const std::string language(texts.language);
        EXPECT_EQ(page_text(page, language, "wrong"), texts.wrong) << language;
        EXPECT_EQ(page_text(page, language, "retry"), texts.retry) << language;
    }
}

}  // namespace
}  // namespace brivane::engine
