/*
 * Scans a call's text once, tracking whether it is inside a string: outside, brackets move the
 * depth; inside, escapes are checked for lone surrogates. Text is copied piecewise only when
 * something needs replacing.
 */
#include "ipc/call_text.hpp"

#include <optional>

namespace brivane::ipc {
namespace {

// The code unit of a "\uXXXX" escape that starts at `at` (the backslash).
std::optional<unsigned> escaped_unit(std::string_view text, std::size_t at) {
    // The length test comes first, so a position at or past the end yields nullopt instead of a
    // read out of range.
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
    unsigned unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return std::nullopt;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool is_high(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

Result<std::string> bounded_call_text(std::string_view text, std::size_t max_bytes,
                                      std::size_t max_depth) {
    if (text.size() > max_bytes) {
        return fail("Invalid command call: larger than " + std::to_string(max_bytes) + " bytes");
    }
    std::string repaired;      // filled only once a lone surrogate is found
    std::size_t copied = 0;    // text[0, copied) is in `repaired`
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!in_string) {
            if (c == '"') {
                in_string = true;
            } else if (c == '[' || c == '{') {
                if (++depth > max_depth) {
                    return fail("Invalid command call: nested deeper than " +
                                std::to_string(max_depth) + " levels");
                }
            } else if ((c == ']' || c == '}') && depth > 0) {
                --depth;
            }
            continue;
        }
        if (c == '"') {
            in_string = false;
            continue;
        }
        if (c != '\\') continue;
        const auto unit = escaped_unit(text, i);
        if (!unit) {
            ++i;  // a two-character escape; the parser judges it
            continue;
        }
        std::size_t length = 6;
        bool lone = is_low(*unit);
        if (is_high(*unit)) {
            const auto next = escaped_unit(text, i + 6);
            // A valid pair is stepped over whole. After a lone high half only its own six
            // characters are consumed, so the escape behind it is judged in its turn.
            if (next && is_low(*next)) length = 12;
            else lone = true;
        }
        if (lone) {
            repaired.append(text.substr(copied, i - copied));
            repaired += "\\ufffd";
            copied = i + length;
        }
        // The loop's own ++i adds the last step.
        i += length - 1;
    }
    if (copied == 0) return std::string(text);
    repaired.append(text.substr(copied));
    return repaired;
}

}  // namespace brivane::ipc
