// The texts the program shows of its own beside the pages (the question
// before a page may use the microphone, the find bar, the download notice),
// in the languages the launcher speaks, picked the way the launcher picks
// its language: German or French by the locale's first letters, else English.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace brivane::look {

struct OwnTexts {
    std::string_view language;  // "en", "de", "fr"
    // The question before a page may use a device: "<name> wants to use …".
    std::string_view wants_microphone;
    std::string_view wants_camera;
    std::string_view wants_microphone_and_camera;
    std::string_view allow;
    std::string_view deny;
    // The find bar.
    std::string_view find;  // its search field
    std::string_view no_matches;
    std::string_view one_match;
    std::string_view matches;  // "{n} matches"
    std::string_view previous_match;
    std::string_view next_match;
    std::string_view close_find;
    // The notice for a saved download and its buttons.
    std::string_view saved_title;
    std::string_view open;
    std::string_view show_in_folder;
};

// All languages, English first.
std::span<const OwnTexts> all_own_texts();

// The language code for a locale name as the C library reports it
// ("de_DE.UTF-8", "fr", "C") or a page language ("de-AT"): "de" or "fr" by
// its first two letters, in any case, else "en".
std::string_view language_of(std::string_view locale);

// The texts for a locale name (language_of).
const OwnTexts& own_texts_for(std::string_view locale);

// The texts for the process's messages locale (LC_MESSAGES as the C library
// has it; the toolkit sets it from the environment at start-up).
const OwnTexts& own_texts();

// A template with "{name}" or "{n}" filled in.
std::string fill(std::string_view text, std::string_view value);

}  // namespace brivane::look
