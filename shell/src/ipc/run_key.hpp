// The per-run key that every page call must carry: made once per process from
// the operating system's random source, written only into the IPC script.
#pragma once

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace brivane::ipc {

// 32 random bytes as 64 lower-case hexadecimal digits.
Result<std::string> make_run_key();

// Compares in time independent of where the texts differ.
bool same_key(std::string_view expected, std::string_view received);

}  // namespace brivane::ipc
