// Which languages spell-checking works in: the person's own, read from the
// locale environment and matched against the installed dictionaries.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace brivane {

// The locale variables as the process got them ("" when unset).
struct LocaleEnvironment {
    std::string language;     // LANGUAGE: "de_AT:de:en", a list of preferences
    std::string lc_all;       // LC_ALL
    std::string lc_messages;  // LC_MESSAGES
    std::string lang;         // LANG
};

// At most this many languages are checked at once.
inline constexpr std::size_t kMaxSpellingLanguages = 4;

// The person's languages, most preferred first, as "ll" or "ll_CC" (codeset
// and modifier dropped, duplicates removed). The messages locale is LC_ALL,
// else LC_MESSAGES, else LANG; LANGUAGE's list comes before it, except under
// the C or POSIX locale, which ignores LANGUAGE as the C library does.
std::vector<std::string> locale_languages(const LocaleEnvironment& env);

// The dictionaries (by their names among `installed`, "en_US" or "en-US")
// to check in: for each of the person's languages the dictionary of that
// exact language and country, else one of the same language (its home
// country first: "de_DE" for "de"; "en_US" for English). When none of them
// has a dictionary: English, and "en_US" when no English one is installed
// either (the engine then checks with what it has).
std::vector<std::string> spelling_languages(const LocaleEnvironment& env,
                                            std::span<const std::string> installed);

}  // namespace brivane
