// The key every page call must carry: a new one for each document the window
// commits, from the operating system's random source, handed only to the
// shell's own script world of that document.
#pragma once

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace brivane::ipc {

// 32 random bytes as 64 lower-case hexadecimal digits.
Result<std::string> make_document_key();

// Compares in time independent of where the texts differ.
bool same_key(std::string_view expected, std::string_view received);

}  // namespace brivane::ipc
