// The injection script: the style sheet as a JSON string assigned to
// window.__BRIVANE_DESKTOP_CSS__, then the bridge, composed once per process.
#pragma once

#include <string>
#include <string_view>

namespace brivane {

// "window.__BRIVANE_DESKTOP_CSS__ = " + json_string(css) + ";\n" + bridge.
std::string compose_injection_script(std::string_view css, std::string_view bridge);

}  // namespace brivane
