/*
 * Turns the locale variables into an ordered list of language tags, then maps each tag to an
 * installed dictionary. parse_tag normalises both the person's languages and the dictionary names,
 * so "en-US" and "en_US" compare equal, while the result carries the name exactly as installed.
 * spelling_languages never returns an empty list.
 */
#include "util/spelling_languages.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace brivane {
namespace {

// LANGUAGE is a list the person typed; look at no more of it than this.
constexpr std::size_t kMaxPreferences = 16;

struct Tag {
    std::string language;  // "de"
    std::string country;   // "AT", or empty
    std::string name() const { return country.empty() ? language : language + "_" + country; }
};

bool letters(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
}

bool letters_or_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// "de_AT.UTF-8@euro" -> de/AT; "C", "POSIX" and anything that is not a
// language code (two or three letters) -> nothing.
std::optional<Tag> parse_tag(std::string_view text) {
    // Without either mark find_first_of gives npos, and substr keeps the whole text.
    text = text.substr(0, text.find_first_of(".@"));
    const auto cut = text.find_first_of("_-");
    const std::string_view language = text.substr(0, cut);
    const std::string_view country = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
    if (language.size() < 2 || language.size() > 3 || !letters(language)) return std::nullopt;
    // Digits allow region codes such as "es_419". A longer second part, as in "zh_Hans", rejects
    // the whole tag rather than leaving just the language.
    if (!country.empty() && (country.size() < 2 || country.size() > 3 || !letters_or_digits(country)))
        return std::nullopt;
    Tag tag;
    for (char c : language) tag.language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char c : country) tag.country += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return tag;
}

std::string_view messages_locale(const LocaleEnvironment& env) {
    // A variable that is set but empty counts as unset and the next one decides.
    if (!env.lc_all.empty()) return env.lc_all;
    if (!env.lc_messages.empty()) return env.lc_messages;
    return env.lang;
}

bool is_c_locale(std::string_view locale) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    return locale.empty() || locale == "C" || locale == "POSIX";
}

// The dictionary for `want` among the installed ones, if any.
std::optional<std::string> dictionary_for(const Tag& want, const std::vector<std::pair<Tag, std::string>>& dicts) {
    const std::pair<Tag, std::string>* same_language = nullptr;
    // Lower is better: for "de", "de_DE" ranks 0, plain "de" 1 and "de_AT" 2. English needs its
    // own case because "EN" is not its home country.
    auto rank = [&want](const Tag& t) {
        if (t.country.empty()) return 1;  // a dictionary for the whole language
        std::string home;
        for (char c : want.language) home += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (t.country == home || (want.language == "en" && t.country == "US")) return 0;
        return 2;
    };
    for (const auto& d : dicts) {
        if (d.first.language != want.language) continue;
        if (!want.country.empty() && d.first.country == want.country) return d.second;
        // Strictly less keeps the first of equals, so the order of dicts decides between "de_AT"
        // and "de_CH" when "de" is wanted.
        if (!same_language || rank(d.first) < rank(same_language->first)) same_language = &d;
    }
    if (same_language) return same_language->second;
    return std::nullopt;
}

}  // namespace

std::vector<std::string> locale_languages(const LocaleEnvironment& env) {
    std::vector<std::string> out;
    auto add = [&out](std::string_view text) {
        if (auto tag = parse_tag(text); tag && std::find(out.begin(), out.end(), tag->name()) == out.end())
            out.push_back(tag->name());
    };
    const std::string_view messages = messages_locale(env);
    // With no variable set the locale is empty too, so the list stays empty and spelling_languages
    // falls back to English.
    if (is_c_locale(messages)) return out;
    std::string_view list = env.language;
    // Empty and unreadable entries count towards the limit as well, which bounds the work and not
    // just the result.
    for (std::size_t seen = 0; !list.empty() && seen < kMaxPreferences; ++seen) {
        const auto colon = list.find(':');
        add(list.substr(0, colon));
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    // Comes last: LANGUAGE "de:en" with LANG "de_AT.UTF-8" gives de, en, de_AT.
    add(messages);
    return out;
}

std::vector<std::string> spelling_languages(const LocaleEnvironment& env,
                                            std::span<const std::string> installed) {
    std::vector<std::pair<Tag, std::string>> dicts;
    for (const std::string& name : installed) {
        if (auto tag = parse_tag(name)) dicts.emplace_back(*tag, name);
    }
    // Installed dictionaries come in no particular order; pick the same one every run.
    std::sort(dicts.begin(), dicts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });

    std::vector<std::string> out;
    for (const std::string& language : locale_languages(env)) {
        if (out.size() == kMaxSpellingLanguages) break;
        // The dereference relies on parse_tag accepting the names it produced itself.
        auto dict = dictionary_for(*parse_tag(language), dicts);
        // "de_AT" and "de" may both end at "de_DE", which is listed once and takes one place of
        // the limit.
        if (dict && std::find(out.begin(), out.end(), *dict) == out.end()) out.push_back(*dict);
    }
    if (out.empty()) out.push_back(dictionary_for(Tag{"en", "US"}, dicts).value_or("en_US"));
    return out;
}

}  // namespace brivane
