/*
 * Builds JSON text in two ways: through nlohmann's dump, which replaces invalid UTF-8, and through
 * a hand-written escaper that copies such bytes as they are. script_call only joins its pieces, so
 * its arguments must already be JSON text.
 */
#include "util/json_text.hpp"

#include <nlohmann/json.hpp>

namespace brivane {

std::string json_text(const nlohmann::json& value) {
    // Indent -1 keeps the result on one line; under the library's default strict handler, dump
    // would throw on invalid UTF-8.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string json_text_string(std::string_view text) {
    return json_text(nlohmann::json(std::string(text)));
}

std::string json_string(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    out.push_back('"');
    for (char ch : text) {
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

std::string script_call(std::string_view function, std::string_view arguments) {
    std::string out;
    out.reserve(function.size() + arguments.size() + 4);
    out += function;
    out += '(';
    out += arguments;
    out += ");\n";
    return out;
}

}  // namespace brivane
