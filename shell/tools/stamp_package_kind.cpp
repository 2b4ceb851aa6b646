// Reads or writes the package kind stamped into a program (settings/
// package_stamp.hpp); the packaging step runs it on each package's copy:
//   stamp_package_kind FILE KIND OUT  writes FILE's bytes with KIND stamped
//                                     to OUT, a new file
//   stamp_package_kind FILE           prints FILE's kind ("none" when it has none)
//   stamp_package_kind --self      prints this tool's own kind, as a program
//                                  reads its own at run time
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "settings/package_stamp.hpp"

namespace {

namespace stamp = brivane::package_stamp;
// A program larger than this is not one of ours.
constexpr std::uintmax_t kLargest = 512u << 20;

int failed(const std::string& what) {
    std::cerr << "stamp_package_kind: " << what << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--self") {
        std::cout << stamp::stamped_kind().value_or("none") << "\n";
        return 0;
    }
    if (argc != 2 && argc != 4) {
        std::cerr << "usage: stamp_package_kind FILE [KIND OUT] | --self\n";
        return 2;
    }
    const std::filesystem::path file = argv[1];
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return failed(file.string() + ": " + ec.message());
    if (size > kLargest) return failed(file.string() + ": larger than any program of ours");
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) return failed(file.string() + ": cannot be read");

    if (argc == 2) {
        auto at = stamp::find_block(bytes);
        if (!at) return failed(file.string() + ": " + at.error());
        std::cout << stamp::read_block(std::string_view(bytes).substr(*at, stamp::kBlockSize)).value_or("none")
                  << "\n";
        return 0;
    }
    auto stamped = stamp::stamp(bytes, argv[2]);
    if (!stamped) return failed(file.string() + ": " + stamped.error());
    // Written under another name and then named: never a half-written program.
    const std::filesystem::path target = argv[3];
    if (std::filesystem::exists(target, ec) || ec) return failed(target.string() + ": exists already");
    std::filesystem::path part = target;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(stamped->data(), static_cast<std::streamsize>(stamped->size()));
        out.close();
        if (!out) {
            std::filesystem::remove(part, ec);
            return failed(part.string() + ": cannot be written");
        }
    }
    std::filesystem::rename(part, target, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        return failed(target.string() + ": " + ec.message());
    }
    return 0;
}
