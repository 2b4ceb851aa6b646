// The injection script: the style sheet as a JSON string assigned to
// window.__BRIVANE_DESKTOP_CSS__, then the bridge, composed once per process.
#pragma once

#include <string>
#include <string_view>

namespace brivane {

// Writes `text` as one JSON string literal: quotation mark and backslash get a
// backslash; CR, LF, tab, backspace and form feed their short escapes; every
// other character below U+0020 becomes \u00XX (lower-case hex). Nothing else
// is escaped: the solidus and every non-ASCII byte pass through unchanged.
std::string json_string(std::string_view text);

// "window.__BRIVANE_DESKTOP_CSS__ = " + json_string(css) + ";\n" + bridge.
std::string compose_injection_script(std::string_view css, std::string_view bridge);

}  // namespace brivane
