// The packaged page files as the build stores them: Brotli-compressed bytes
// under their keys ("/index.html", ...). The table itself is generated at
// build time by the pack_pages tool.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace brivane::pages {

struct PackedFile {
    std::string_view key;             // starts with a solidus
    const unsigned char* data;        // Brotli stream
    std::size_t size;                 // bytes stored
    std::size_t original_size;        // bytes served
};

// Every file packed into this program, fixed at build time.
std::span<const PackedFile> packed_files();

}  // namespace brivane::pages
