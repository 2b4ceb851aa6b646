// The text of one page call, checked before anything parses it: its size and
// its nesting are bounded, so no page can make the shell's parser recurse or
// allocate without limit, and escapes of lone surrogates (which JSON text
// allows and the parser refuses) become U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace brivane::ipc {

// The longest call text the shell reads, in bytes, and the deepest nesting of
// arrays and objects in it. A page's arguments are a few names and values;
// the largest legitimate ones (an image as a data address) stay well below.
inline constexpr std::size_t kMaxCallBytes = 1024 * 1024;
inline constexpr std::size_t kMaxCallDepth = 64;

// The text to parse, or the reason the call is refused. Only the nesting
// outside strings counts; the text need not be valid JSON (the parser says so).
Result<std::string> bounded_call_text(std::string_view text, std::size_t max_bytes = kMaxCallBytes,
                                      std::size_t max_depth = kMaxCallDepth);

}  // namespace brivane::ipc
