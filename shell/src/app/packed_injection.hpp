// The injection script of this program, composed from the packed style sheet
// and bridge (the same bytes the local page service serves).
#pragma once

#include <string>

#include "pages/assets.hpp"
#include "util/result.hpp"

namespace brivane {

// compose_injection_script over "/desktop.css" and "/desktop.js" of `pages`.
Result<std::string> packed_injection_script(const pages::AssetTable& pages);

}  // namespace brivane
