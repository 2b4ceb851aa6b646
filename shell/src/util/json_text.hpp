// JSON text: replies and the values handed to page scripts. json_text and
// json_text_string never throw: text that is not valid UTF-8 (a window
// title, a name a page sent) is written with replacement characters.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace brivane {

std::string json_text(const nlohmann::json& value);
// The JSON string literal of `text`: the form of every rejection.
std::string json_text_string(std::string_view text);

// Writes `text` as one JSON string literal: quotation mark and backslash get a
// backslash; CR, LF, tab, backspace and form feed their short escapes; every
// other character below U+0020 becomes \u00XX (lower-case hex). Nothing else
// is escaped: the solidus and every non-ASCII byte pass through unchanged.
std::string json_string(std::string_view text);

// A page script that is a function expression, called with `arguments` (JSON
// values, comma-separated): "<function>(<arguments>);\n". Values reach page
// scripts this way only, never spliced into their code.
std::string script_call(std::string_view function, std::string_view arguments);

}  // namespace brivane
