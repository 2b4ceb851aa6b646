// Numbers and colours written into text a machine reads (the toolkit's style
// sheets, page scripts): always with a decimal point, whatever number format
// the person's locale uses (a comma in de_DE or fr_FR would make
// "rgba(245,242,234,1,0000)", which a style sheet parser refuses).
#pragma once

#include <string>

#include "settings/settings.hpp"

namespace brivane::look {

// `value` with `decimals` digits after a point ("1.0000", "0.5").
std::string decimal_text(double value, int decimals);

// A colour as a style sheet takes it: "rgba(245,242,234,1.0000)".
std::string css_rgba(const Rgba& colour);

}  // namespace brivane::look
