/*
 * Makes RGBA images from pixel lists, PNG bytes or PNG files, keeps them in the resource table
 * passed with the call and answers queries about them. Each way in ends in keep, whose answer is
 * the id that later queries pass as "rid". PNG data is decoded by decode_png, and a file is first
 * read through read_confined_file. Sizes are checked against their limits before the buffers that
 * depend on them are allocated.
 */
#include "services/images.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include <png.h>

#include <nlohmann/json.hpp>

#include "util/fd.hpp"
#include "util/json_text.hpp"

namespace brivane::services {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Paths are UTF-8 text in the program and wide on Windows's side.
fs::path system_path(const std::string& text) {
    // The char8_t text makes the path constructor read UTF-8 on every system; a plain std::string
    // would be taken in the system's own narrow encoding.
    const std::u8string u8(text.begin(), text.end());
    return fs::path(u8);
}

std::string path_text(const fs::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

Result<std::vector<std::uint8_t>> byte_list(const json& args, const char* name, std::size_t max) {
    const json* v = optional_arg(args, name);
    if (!v || !v->is_array()) return fail(std::string("the argument ") + name + " must be a list of bytes");
    if (v->size() > max) return fail(std::string("the argument ") + name + " is too large");
    std::vector<std::uint8_t> out;
    out.reserve(v->size());
    for (const json& b : *v) {
        // The value is compared at 64 bits before it is narrowed, so 256 is refused and does not
        // become 0. Negative numbers and fractions fail the type test.
        if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255)
            return fail(std::string("the argument ") + name + " must be a list of bytes");
        out.push_back(static_cast<std::uint8_t>(b.get<std::uint64_t>()));
    }
    return out;
}

// Takes a Result so that a decoder's failure passes straight through and nothing enters the table.
// On success the answer is the new id as a JSON number.
Result<std::string> keep(ResourceTable& table, Result<Image> image) {
    if (!image) return fail(image.error());
    return std::to_string(table.add(std::make_shared<Image>(std::move(*image))));
}

Result<std::string> from_pixels(const json& args, ResourceTable& table) {
    auto width = id_arg(args, "width");
    auto height = id_arg(args, "height");
    if (!width || !height) return fail("the arguments width and height must be whole numbers");
    // Widened before multiplying: 65536 by 65536 is 4294967296, which 32 bits would keep as 0.
    const std::uint64_t pixels = std::uint64_t{*width} * *height;
    if (pixels == 0 || pixels > kMaxImagePixels) return fail("the image size is out of bounds");
    // A 2 by 3 image needs 6 * 4 = 24 bytes. A longer list is refused inside byte_list, a shorter
    // one by the check that follows.
    auto rgba = byte_list(args, "rgba", static_cast<std::size_t>(pixels * 4));
    if (!rgba) return fail(rgba.error());
    if (rgba->size() != pixels * 4)
        return fail("the argument rgba must hold width * height * 4 bytes");
    return keep(table, Image(*width, *height, std::move(*rgba)));
}

}  // namespace

Result<Image> decode_png(std::string_view bytes) {
    png_image image;
    // libpng expects the structure zeroed, with only the version set, before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return fail(std::string("not a PNG image: ") + image.message);
    // So far only the header has been read, so a small file that declares a huge picture is turned
    // away before the pixel buffer exists.
    const std::uint64_t pixels = std::uint64_t{image.width} * image.height;
    if (pixels == 0 || pixels > kMaxImagePixels) {
        png_image_free(&image);
        return fail("the image size is out of bounds");
    }
    // Asks libpng to convert whatever layout the file has to four 8-bit channels, which is what
    // the buffer of pixels * 4 bytes relies on.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(pixels * 4));
    // A row stride of 0 means rows packed without padding. No background colour is needed because
    // the alpha channel is kept.
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        std::string message = image.message;
        png_image_free(&image);
        return fail("the PNG image is damaged: " + message);
    }
    return Image(image.width, image.height, std::move(rgba));
}

Result<std::string> read_confined_file(const std::string& path, const std::vector<std::string>& roots,
                                       std::size_t max_bytes) {
    // A relative path would be read from wherever the program happens to run.
    if (!is_absolute_path(path, kSystemPathStyle)) return fail("the path must be absolute: " + path);
    std::error_code ec;
    // Resolves links and ".." before the comparison. Without links, /data/app/../x.png becomes
    // /data/x.png, which is not below /data/app. A file that does not exist fails here.
    const fs::path real = fs::canonical(system_path(path), ec);
    if (ec) return fail("cannot read " + path + ": " + ec.message());
    bool allowed = false;
    for (const std::string& root : roots) {
        // The roots are resolved too, so one reached through a link still matches. A root that
        // cannot be resolved is skipped, and with no usable root every path is refused.
        const fs::path real_root = fs::canonical(system_path(root), ec);
        if (!ec && lies_below(path_text(real), path_text(real_root), kSystemPathStyle)) allowed = true;
    }
    if (!allowed) return fail("not allowed to read " + path + ": outside the program's folders");
    // Windows refuses to open a folder at all; the answer says why.
    if (!fs::is_regular_file(real, ec)) return fail("not a regular file: " + path);
    // The checked path has no links left; O_NOFOLLOW keeps a link swapped in
    // for the file since then from being followed.
    const int fd = open_path(real, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail("cannot read " + path + ": " + std::strerror(errno));
    struct stat st {};
    std::string data;
    Result<std::string> result = fail("cannot read " + path);
    // Tests the opened descriptor and not the path, so the answer is about the very file that will
    // be read. From here each outcome goes into result, so that control reaches the close below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result = fail("not a regular file: " + path);
    } else if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
        result = fail("the file is too large: " + path);
    } else {
        char buffer[65536];
        ssize_t n;
        // The file may grow after fstat, so the size is watched here as well. Reading stops once
        // data exceeds max_bytes, by at most one buffer; a file of exactly max_bytes is accepted.
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && data.size() <= max_bytes)
            data.append(buffer, static_cast<std::size_t>(n));
        if (n < 0) result = fail("cannot read " + path + ": " + std::strerror(errno));
        else if (data.size() > max_bytes) result = fail("the file is too large: " + path);
        else result = std::move(data);
    }
    ::close(fd);
    return result;
}

void add_images_commands(const AddCommand& add, const BaseDirectories& dirs) {
    auto on = [&add](const char* name, Command run) { add(name, Runs::AtOnce, std::move(run)); };
    on("image|from_bytes", [](const ipc::Call& call, ResourceTable& table) -> Answer {
        auto bytes = byte_list(call.args, "bytes", kMaxImageFileBytes);
        if (!bytes) return failure(bytes.error());
        return keep(table, decode_png(std::string_view(reinterpret_cast<const char*>(bytes->data()),
                                                       bytes->size())));
    });
    // The folders images may be read from: the program's own data and cache.
    std::vector<std::string> roots;
    // A folder missing from dirs is simply left out of the list.
    for (const char* root : {"app_data", "app_cache"})
        if (auto it = dirs.find(root); it != dirs.end()) roots.push_back(it->second);
    on("image|from_path", [roots](const ipc::Call& call, ResourceTable& table) -> Answer {
        auto path = text_arg(call.args, "path");
        if (!path) return failure(path.error());
        auto file = read_confined_file(*path, roots, kMaxImageFileBytes);
        if (!file) return failure(file.error());
        return keep(table, decode_png(*file));
    });
    on("image|from_pixels", [](const ipc::Call& call, ResourceTable& table) -> Answer {
        return from_pixels(call.args, table);
    });
    // A query of the image named by "rid".
    auto on_image = [&on](const char* name, std::function<Answer(const Image&)> run) {
        // The wrapper looks up the image and answers a failed lookup itself, so run is called only
        // with an image.
        on(name, [run = std::move(run)](const ipc::Call& call, ResourceTable& table) -> Answer {
            auto rid = id_arg(call.args, "rid");
            if (!rid) return failure(rid.error());
            auto image = table.get<Image>(*rid);
            if (!image) return failure("resource id " + std::to_string(*rid) + " is not an image");
            return run(*image);
        });
    };
    on_image("image|size", [](const Image& image) -> Answer {
        return json_text(json{{"width", image.width}, {"height", image.height}});
    });
    // The answer is one flat list of numbers, four to a pixel: 24 of them for a 2 by 3 image.
    on_image("image|pixels", [](const Image& image) -> Answer { return json_text(json(image.rgba)); });
}

}  // namespace brivane::services
