// Update archives: whatever a ZIP holds, extraction writes nothing outside
// the folder it is given, and never more entries or bytes than its limits.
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
    const updater::ExtractLimits limits{1 << 20, 64};
    (void)updater::extract_zip(std::string_view(reinterpret_cast<const char*>(data), size), root / "into",
                               limits);
    // Only the folder it was given, and nothing below it that leads out.
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path().filename() != "into") std::abort();
    std::size_t entries = 0, bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root / "into")) {
        ++entries;
        if (entry.is_regular_file()) bytes += entry.file_size();
        if (entry.is_symlink()) {
            const fs::path target = fs::weakly_canonical(entry.path(), ec);
            const std::string inside = fs::weakly_canonical(root / "into").string() + "/";
            if (target.string().rfind(inside, 0) != 0) std::abort();
        }
    }
    if (entries > limits.max_entries || bytes > limits.max_bytes) std::abort();
    fs::remove_all(root, ec);
    return 0;
}
