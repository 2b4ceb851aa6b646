#include "engine/engine_failure.hpp"

#include <algorithm>
#include <array>

#include "look/own_texts.hpp"

namespace brivane::engine {
namespace {

// The openings of the engine's words when a process of its own does not
// start: the spawn itself fails (what follows is the system's reason, "Failed
// to spawn child process ... (Permission denied)"), or a process started in
// the sandbox never reports back (its program could not be run there).
constexpr std::array<std::string_view, 2> kStartFailures{
    "Unable to spawn a new child process: ",
    "readPIDFromPeer: ",
};

constexpr std::array<ErrorScreenTexts, 3> kTexts{{
    {"en", "Something went wrong. Brivane stopped working several times in a row.", "Try again"},
    {"de", "Etwas ist schiefgelaufen. Brivane hat mehrmals hintereinander nicht mehr funktioniert.",
     "Erneut versuchen"},
    {"fr", "Un probl\u00e8me est survenu. Brivane a cess\u00e9 de fonctionner plusieurs fois de suite.",
     "R\u00e9essayer"},
}};

}  // namespace

bool is_process_start_failure(bool fatal_error, std::optional<std::string_view> domain,
                              std::string_view message) {
    if (!fatal_error) return false;
    if (domain && !domain->empty()) return false;
    return std::any_of(kStartFailures.begin(), kStartFailures.end(),
                       [&](std::string_view opening) { return message.starts_with(opening); });
}

std::string process_start_failure_line(std::string_view message) {
    std::string reason(message);
    std::replace_if(reason.begin(), reason.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return "the engine cannot start a process of its own (" + reason + "); showing the error screen";
}

std::vector<std::string> error_screen_arguments(const std::vector<std::string>& given) {
    std::vector<std::string> arguments{std::string(kErrorScreenArgument)};
    const auto own = arguments_to_start_again(given);
    const std::vector<std::string>& person = own ? *own : given;
    arguments.insert(arguments.end(), person.begin(), person.end());
    return arguments;
}

std::optional<std::vector<std::string>> arguments_to_start_again(const std::vector<std::string>& given) {
    if (given.empty() || given.front() != kErrorScreenArgument) return std::nullopt;
    return std::vector<std::string>(given.begin() + 1, given.end());
}

std::span<const ErrorScreenTexts> error_screen_texts() { return kTexts; }

const ErrorScreenTexts& error_screen_texts_for(std::string_view locale) {
    const std::string_view language = look::language_of(locale);
    for (const ErrorScreenTexts& texts : kTexts) {
        if (texts.language == language) return texts;
    }
    return kTexts.front();
}

}  // namespace brivane::engine
