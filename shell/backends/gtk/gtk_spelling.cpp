/*
 * Matches the locale variables against the installed enchant dictionaries and hands the resulting
 * languages to the web context, then switches checking on.
 */
#include "gtk_spelling.hpp"

#include <string>
#include <vector>

#include <enchant.h>

#include "util/spelling_languages.hpp"

namespace brivane::gtk {
namespace {

// Called by enchant once per dictionary. The tag is copied into a string, so the list outlives the
// broker.
void collect(const char* const tag, const char* const, const char* const, const char* const, void* data) {
    if (tag) static_cast<std::vector<std::string>*>(data)->push_back(tag);
}

std::vector<std::string> installed_dictionaries() {
    std::vector<std::string> out;
    // Without a broker the list stays empty.
    if (EnchantBroker* broker = enchant_broker_init()) {
        enchant_broker_list_dicts(broker, collect, &out);
        enchant_broker_free(broker);
    }
    return out;
}

std::string variable(const char* name) {
    const char* value = g_getenv(name);
    return value ? value : "";
}

}  // namespace

void enable_spell_checking(WebKitWebContext* context) {
    // A context that already checks spelling keeps its languages.
    if (webkit_web_context_get_spell_checking_enabled(context)) return;
    const LocaleEnvironment env{variable("LANGUAGE"), variable("LC_ALL"), variable("LC_MESSAGES"),
                                variable("LANG")};
    const std::vector<std::string> languages = spelling_languages(env, installed_dictionaries());
    // Borrows the strings of `languages`, which must stay unchanged until the call below; the
    // engine expects a null at the end.
    std::vector<const char*> list;
    for (const std::string& language : languages) list.push_back(language.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(context, list.data());
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace brivane::gtk
