// The shell's only diagnostics: single lines on standard error.
#pragma once

#include <string_view>

namespace brivane {

// Writes `text` and one line feed to standard error in one piece.
void write_error_line(std::string_view text);

}  // namespace brivane
