/*
 * Builds one script text in which the style sheet's assignment runs before the bridge.
 */
#include "app/injection.hpp"

#include "util/json_text.hpp"

namespace brivane {

std::string compose_injection_script(std::string_view css, std::string_view bridge) {
    static constexpr std::string_view kPrefix = "window.__BRIVANE_DESKTOP_CSS__ = ";
    std::string script;
    const std::string literal = json_string(css);
    // The 2 counts the ";\n" after the literal, so the appends below need no reallocation.
    script.reserve(kPrefix.size() + literal.size() + 2 + bridge.size());
    script += kPrefix;
    script += literal;
    script += ";\n";
    script += bridge;
    return script;
}

}  // namespace brivane
