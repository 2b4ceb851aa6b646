/*
 * Finds packed files by key and unpacks them with Brotli. AssetTable gets its entries from
 * packed_files, find scans them in order, and read passes a match to decompress with the recorded
 * original size as the output limit. Nothing is cached, so each read unpacks the file again.
 */
#include "pages/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace brivane::pages {
namespace {

constexpr std::size_t kChunk = 16 * 1024;

// Lets the unique_ptr release the decoder on each way out of decompress, the failures included.
struct DecoderFree {
    void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

}  // namespace

Result<std::string> decompress(const unsigned char* data, std::size_t size, std::size_t limit) {
    std::unique_ptr<BrotliDecoderState, DecoderFree> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!state) return fail("cannot create a Brotli decoder");

    std::string out;
    unsigned char buffer[kChunk];
    std::size_t offset = 0;
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
    while (true) {
        // Feed at most one chunk of input per step.
        std::size_t avail_in = std::min(kChunk, size - offset);
        const std::uint8_t* next_in = data + offset;
        const std::size_t given = avail_in;
        std::size_t avail_out = sizeof buffer;
        std::uint8_t* next_out = buffer;
        result = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out,
                                               &next_out, nullptr);
        // The decoder lowers avail_in to what it left unread: given 100 with 30 left, offset moves
        // by 70 and the rest is offered again. So offset never passes size.
        offset += given - avail_in;
        const std::size_t produced = sizeof buffer - avail_out;
        // Checked before appending, so out never outgrows limit and the subtraction cannot wrap.
        // With a limit of 100 and 90 held, 11 more bytes fail.
        if (produced > limit - out.size()) return fail("packed file is larger than recorded");
        out.append(reinterpret_cast<const char*>(buffer), produced);

        if (result == BROTLI_DECODER_RESULT_SUCCESS) break;
        if (result == BROTLI_DECODER_RESULT_ERROR) {
            return fail(std::string("packed file is corrupt: ") +
                        BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())));
        }
        // Wanting more input is an error only once all of it was consumed; otherwise, or when the
        // output buffer was full, the loop goes round again.
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && offset == size) {
            return fail("packed file is truncated");
        }
    }
    // A stream can end before its input does, so success alone does not prove that all bytes were
    // used.
    if (offset != size) return fail("packed file has trailing bytes");
    return out;
}

AssetTable::AssetTable() : files_(packed_files()) {}

const PackedFile* AssetTable::find(std::string_view key) const {
    for (const auto& file : files_) {
        if (file.key == key) return &file;
    }
    return nullptr;
}

std::optional<Result<std::string>> AssetTable::read(std::string_view key) const {
    const PackedFile* file = find(key);
    // The outer nullopt means that no file has this key; a file that is found but cannot be
    // unpacked comes back as a failed Result inside.
    if (!file) return std::nullopt;
    return decompress(file->data, file->size, file->original_size);
}

}  // namespace brivane::pages
