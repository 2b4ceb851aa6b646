// Spell-checking in the person's languages (see util/spelling_languages.hpp),
// with the dictionaries the engine's spell-checker (enchant) has installed.
#pragma once

#include <webkit/webkit.h>

namespace brivane::gtk {

// Turns spell-checking on for every webview of `context`.
void enable_spell_checking(WebKitWebContext* context);

}  // namespace brivane::gtk
