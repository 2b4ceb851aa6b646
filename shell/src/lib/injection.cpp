/*
 * Turns text into a JSON literal and puts the style sheet in front of the bridge script, so that
 * the bridge finds it already set when it runs.
 */
#include "lib/injection.hpp"

namespace brivane {

std::string json_string(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    out.push_back('"');
    for (char ch : text) {
        // Plain char may be signed; without the cast, bytes of 0x80 and above would be negative,
        // pass for control characters and be escaped.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0xF]);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
    return out;
}

std::string compose_injection_script(std::string_view css, std::string_view bridge) {
    static constexpr std::string_view kPrefix = "window.__BRIVANE_DESKTOP_CSS__ = ";
    std::string script;
    const std::string literal = json_string(css);
    script.reserve(kPrefix.size() + literal.size() + 2 + bridge.size());
    script += kPrefix;
    script += literal;
    // Ends the assignment, so the bridge's first token can't be read as a continuation of it.
    script += ";\n";
    script += bridge;
    return script;
}

}  // namespace brivane
