// When the engine cannot start a process of its own (its network process or
// a web process, their program file broken or gone), it ends the whole
// program with a fatal log message, and no page can load any more. The
// program then replaces itself with a small window of its own, without the
// engine, that says something went wrong and offers Try again. These are the
// decisions of that road, with no toolkit behind them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivane::engine {

// The first argument of the program when it runs as that window. Only the
// program itself passes it: the program reads no other argument, the
// launcher entry passes none, and a second start hands itself over to the
// first one without its arguments, so no page or link can put it there.
inline constexpr std::string_view kErrorScreenArgument = "--engine-could-not-start";

// One log message: whether it is fatal (the error level), its domain
// (nullopt when it has none) and its text. True only for the engine's own
// report that it could not start one of its processes: the error level, no
// domain, and one of its fixed openings; every other message, fatal or not,
// takes its usual road.
bool is_process_start_failure(bool fatal_error, std::optional<std::string_view> domain,
                              std::string_view message);

// The one line the program writes on standard error before it shows its own
// error screen: the engine's reason, on one line.
std::string process_start_failure_line(std::string_view message);

// The arguments (all but the program name) that show the error screen, from
// those the person started the program with.
std::vector<std::string> error_screen_arguments(const std::vector<std::string>& given);

// For arguments that show the error screen: the person's own arguments, to
// start the program with again on Try again. nullopt for a normal start.
std::optional<std::vector<std::string>> arguments_to_start_again(const std::vector<std::string>& given);

// The launcher's "Something went wrong" screen in one language. The
// launcher page carries the same texts (a test holds them together).
struct ErrorScreenTexts {
    std::string_view language;  // "en", "de", "fr"
    std::string_view wrong;     // what happened
    std::string_view retry;     // the button that starts over
};

// All languages the launcher speaks, English first.
std::span<const ErrorScreenTexts> error_screen_texts();

// The texts for a locale name as the C library reports it ("de_DE.UTF-8",
// "fr", "C"): German or French by its first letters, as the launcher picks
// its language, else English.
const ErrorScreenTexts& error_screen_texts_for(std::string_view locale);

}  // namespace brivane::engine
