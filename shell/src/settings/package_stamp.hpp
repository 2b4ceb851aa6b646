// The kind of package the program ships in ("nsis", "msi", ...), stamped into
// the executable by the packaging step: one block of bytes in the program's
// data, found by its marker and rewritten in place. So one build serves every
// package, and each package's copy of the program says which package it came
// in (the update check asks for that kind's packages).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace brivane::package_stamp {

inline constexpr std::size_t kMarkerSize = 32;
inline constexpr std::size_t kValueSize = 16;
inline constexpr std::size_t kBlockSize = kMarkerSize + kValueSize;

// The package kinds a program can be shipped in: deb, rpm, appimage, msi, nsis.
bool is_package_kind(std::string_view kind);

// The marker that starts the block, as this program's own block holds it
// (the bytes exist once in a program: in its block).
std::string marker();

// The kind a block holds: its value, when the block starts with the marker
// and its value is a package kind padded with zero bytes; none otherwise
// (a damaged block never yields a kind).
std::optional<std::string> read_block(std::string_view block);

// The kind this program was stamped with (the build's own default until the
// packaging step writes another).
std::optional<std::string> stamped_kind();

// Where a program's one block starts. Refuses a program with no block, with
// more than one, and one whose block is cut off or holds a damaged value.
Result<std::size_t> find_block(std::string_view program);

// The bytes of a program with `kind` written into its one block; refuses a
// kind that is not a package kind and whatever find_block refuses.
Result<std::string> stamp(std::string_view program, std::string_view kind);

}  // namespace brivane::package_stamp
