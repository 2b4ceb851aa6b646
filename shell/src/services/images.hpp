// The images service: image objects made from PNG bytes, from a PNG file in
// the program's own data or cache folder, or from RGBA pixels; their pixels
// and size are read back through the handle. PNG is decoded in the core with
// libpng, so every backend decodes alike and the rules are unit-tested.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "services/paths.hpp"
#include "services/resources.hpp"
#include "services/service_call.hpp"

namespace brivane::services {

class Image final : public Resource {
public:
    Image(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> pixels)
        : width(w), height(h), rgba(std::move(pixels)) {}
    std::uint32_t width;
    std::uint32_t height;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

// Bounds on what a page may hand over: the encoded file and the decoded size.
inline constexpr std::size_t kMaxImageFileBytes = std::size_t{32} << 20;
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{4096} * 4096;

Result<Image> decode_png(std::string_view bytes);

// Reads a regular file named by an absolute path (UTF-8, the system's form)
// whose real path (all links followed) lies inside one of the folders
// `roots`; anything else, a link that leads out included, is refused.
Result<std::string> read_confined_file(const std::string& path, const std::vector<std::string>& roots,
                                       std::size_t max_bytes);

// Enters the image commands; images are read from the app_data and app_cache
// folders of `dirs` only.
void add_images_commands(const AddCommand& add, const BaseDirectories& dirs);

}  // namespace brivane::services
