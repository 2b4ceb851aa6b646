/*
 * Formats with to_chars, which ignores the locale. A value that is not finite is written as zero.
 */
#include "look/css_text.hpp"

#include <charconv>
#include <cmath>

namespace brivane::look {

std::string decimal_text(double value, int decimals) {
    if (!std::isfinite(value)) value = 0;
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // The text did not fit the buffer.
    if (ec != std::errc{}) return "0";
    return std::string(text, end);
}

std::string css_rgba(const Rgba& colour) {
    // Alpha is scaled from 0–255 to 0–1: 128 gives 0.5020.
    return "rgba(" + std::to_string(colour.r) + "," + std::to_string(colour.g) + "," + std::to_string(colour.b) + "," +
           decimal_text(colour.a / 255.0, 4) + ")";
}

}  // namespace brivane::look
