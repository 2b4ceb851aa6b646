/*
 * Holds the program's own interface strings as a constant table with one row per language, and
 * picks a row from a locale name. own_texts asks the C library for the current locale,
 * own_texts_for reduces it to a code through language_of and scans the table for that code, and
 * fill puts a value into a template taken from a row. Rows are filled by position, so their
 * strings must stand in the order in which OwnTexts declares its fields.
 */
#include "look/own_texts.hpp"

#include <array>
#include <clocale>

namespace brivane::look {
namespace {

// Written as the launcher writes its texts: "du" in German, "vous" in French.
constexpr std::array<OwnTexts, 3> kTexts = {{
    {"en", "{name} wants to use your microphone", "{name} wants to use your camera",
     "{name} wants to use your microphone and camera", "Allow", "Don't allow", "Find in page", "No matches", "1 match",
     "{n} matches", "Previous match", "Next match", "Close the find bar", "Saved to Downloads", "Open",
     "Show in folder"},
    {"de", "{name} m\u00f6chte dein Mikrofon verwenden", "{name} m\u00f6chte deine Kamera verwenden",
     "{name} m\u00f6chte dein Mikrofon und deine Kamera verwenden", "Erlauben", "Nicht erlauben",
     "Auf der Seite suchen", "Keine Treffer", "1 Treffer", "{n} Treffer", "Vorheriger Treffer", "N\u00e4chster Treffer",
     "Suchleiste schlie\u00dfen", "In Downloads gespeichert", "\u00d6ffnen", "Im Ordner anzeigen"},
    {"fr", "{name} souhaite utiliser votre microphone", "{name} souhaite utiliser votre cam\u00e9ra",
     "{name} souhaite utiliser votre microphone et votre cam\u00e9ra", "Autoriser", "Ne pas autoriser",
     "Rechercher dans la page", "Aucun r\u00e9sultat", "1 r\u00e9sultat", "{n} r\u00e9sultats", "R\u00e9sultat pr\u00e9c\u00e9dent",
     "R\u00e9sultat suivant", "Fermer la barre de recherche", "Enregistr\u00e9 dans T\u00e9l\u00e9chargements",
     "Ouvrir", "Afficher dans le dossier"},
}};

// Handles ASCII letters only and does not depend on the C locale; other bytes pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::span<const OwnTexts> all_own_texts() { return kTexts; }

std::string_view language_of(std::string_view locale) {
    // The size test keeps both index reads in range, so "C" and an empty text fall through to
    // English.
    if (locale.size() >= 2) {
        const char first = lower(locale[0]), second = lower(locale[1]);
        if (first == 'd' && second == 'e') return "de";
        if (first == 'f' && second == 'r') return "fr";
    }
    return "en";
}

const OwnTexts& own_texts_for(std::string_view locale) {
    const std::string_view language = language_of(locale);
    for (const OwnTexts& texts : kTexts) {
        if (texts.language == language) return texts;
    }
    return kTexts[0];
}

const OwnTexts& own_texts() {
#ifdef LC_MESSAGES
    // A null second argument only asks for the current locale and changes nothing.
    const char* locale = std::setlocale(LC_MESSAGES, nullptr);
#else
    // The Windows C library has no messages category: the whole locale speaks.
    const char* locale = std::setlocale(LC_ALL, nullptr);
#endif
    // setlocale may return null, which a string_view must not be built from; the empty text then
    // selects English.
    return own_texts_for(locale ? locale : "");
}

std::string fill(std::string_view text, std::string_view value) {
    std::string out(text);
    // The first occurrence of each slot is replaced, and a text without slots comes back
    // unchanged: "{n} matches" with "3" gives "3 matches".
    for (std::string_view slot : {std::string_view("{name}"), std::string_view("{n}")}) {
        if (auto at = out.find(slot); at != std::string::npos) out.replace(at, slot.size(), value);
    }
    return out;
}

}  // namespace brivane::look
