// The shell's only diagnostics: single lines on standard error.
#pragma once

#include <string_view>

namespace brivane {

// The exit code of a program that could not start or carry on: the one line
// on standard error before it says why.
inline constexpr int kFatalExitCode = 101;

// Writes `text` and one line feed to standard error in one piece.
void write_error_line(std::string_view text);

}  // namespace brivane
