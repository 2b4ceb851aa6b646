// File lookup for the local page service: a read-only table from key to the
// packed file, decompressed afresh for every lookup.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pages/packed.hpp"
#include "util/result.hpp"

namespace brivane::pages {

// Decompresses one Brotli stream, reading and writing in bounded chunks. The
// output may not exceed `limit` bytes; a stream that is corrupt, truncated or
// longer than that is an error.
Result<std::string> decompress(const unsigned char* data, std::size_t size, std::size_t limit);

class AssetTable {
public:
    // The files packed into this program.
    AssetTable();
    explicit AssetTable(std::span<const PackedFile> files) : files_(files) {}

    // The packed file under exactly this key, or nullptr.
    const PackedFile* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // The decompressed bytes under `key`; nullopt when the key is not in the
    // table, an error when the stored bytes do not decompress.
    std::optional<Result<std::string>> read(std::string_view key) const;

private:
    std::span<const PackedFile> files_;
};

}  // namespace brivane::pages
