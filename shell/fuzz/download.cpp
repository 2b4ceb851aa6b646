// The file name a page suggests for a download. Whatever it is, the name the
// program saves under is one plain, visible file name of valid UTF-8 in the
// download folder: no folder part, no control character, no character other
// file systems refuse, no leading dot, short enough to number, and making it
// safe again changes nothing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/downloads.hpp"

using namespace brivane;

namespace {

bool valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                                 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

void check_plain_name(const std::string& name, std::size_t limit) {
    if (name.empty() || name.size() > limit) std::abort();
    if (name == "." || name == ".." || name.front() == '.' || name.front() == ' ') std::abort();
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || std::strchr("/\\<>:\"|?*", c) != nullptr) std::abort();
    if (!valid_utf8(name)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view suggested(reinterpret_cast<const char*>(data), size);
    const std::string name = safe_download_name(suggested);
    check_plain_name(name, 200);
    if (name.back() == '.' || name.back() == ' ') std::abort();
    if (safe_download_name(name) != name) std::abort();
    // The numbered forms stay plain names that fit a file system's 255 bytes
    // with the engine's suffix for its partial file.
    for (unsigned n : {1u, 9999u}) {
        const std::string numbered = numbered_download_name(name, n);
        check_plain_name(numbered, 255 - std::strlen(".wkdownload"));
        if (numbered == name) std::abort();
    }
    return 0;
}
