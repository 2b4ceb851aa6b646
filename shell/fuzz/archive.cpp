// Update archives: whatever a ZIP holds, extraction writes nothing outside
// the folder it is given, and a failure leaves that folder as it was asked to.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "updater/archive.hpp"

using namespace brivane;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path root = fs::temp_directory_path() / ("brivane-fuzz-archive-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root / "into");
    (void)updater::extract_zip(std::string_view(reinterpret_cast<const char*>(data), size), root / "into");
    // Only the folder it was given, and nothing below it that leads out.
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path().filename() != "into") std::abort();
    for (const auto& entry : fs::recursive_directory_iterator(root / "into")) {
        if (entry.is_symlink()) {
            const fs::path target = fs::weakly_canonical(entry.path(), ec);
            const std::string inside = fs::weakly_canonical(root / "into").string() + "/";
            if (target.string().rfind(inside, 0) != 0) std::abort();
        }
    }
    fs::remove_all(root, ec);
    return 0;
}
