// Files dropped from the desktop: the paths come from whatever program the
// drag started in. Each input lays out a few paths (regular files of some
// size, folders, pipes without a writer, links, devices, missing and relative
// paths) and the reader, with small limits, must hand over exactly the
// regular files a person would expect, whole, in order, within every limit,
// and never wait on a pipe.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/dropped_files.hpp"

using namespace brivane;
namespace fs = std::filesystem;

namespace {

const fs::path& scratch() {
    // Never destroyed, so the exit handler below can still read it.
    static const fs::path* const dir = [] {
        std::string pattern = (fs::temp_directory_path() / "brivane-fuzz-drop-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        // Gone with a run that ends well; a finding leaves it for a look.
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(scratch(), ignored);
        });
        return new fs::path(pattern);
    }();
    return *dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const DropLimits limits{4, 64, 128};
    const fs::path dir = scratch();
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path(), ignored);

    std::vector<std::string> paths;
    std::vector<platform::DroppedFile> expected;
    std::size_t total = 0;
    for (std::size_t i = 0; i + 1 < size && paths.size() < 12; i += 2) {
        const unsigned kind = data[i] % 8;
        const std::size_t length = data[i + 1];
        const fs::path path = dir / ("f" + std::to_string(paths.size()) + (kind == 7 ? "/" : ""));
        std::string content(length, static_cast<char>('a' + paths.size()));
        bool regular = false;
        switch (kind) {
            case 0:
            case 1: {
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
                    std::abort();
                ::close(fd);
                regular = true;
                break;
            }
            case 2: fs::create_directory(path); break;
            case 3: if (::mkfifo(path.c_str(), 0600) != 0) std::abort(); break;
            case 4: {  // a link to the previous path, whatever that is
                if (paths.empty()) break;
                fs::create_symlink(paths.back(), path);
                struct stat info {};
                if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
                    regular = true;
                    content.assign(static_cast<std::size_t>(info.st_size), '\0');
                    const int fd = ::open(path.c_str(), O_RDONLY);
                    if (fd < 0 || ::read(fd, content.data(), content.size()) != info.st_size) std::abort();
                    ::close(fd);
                }
                break;
            }
            case 5: paths.push_back("/dev/null"); continue;
            case 6: paths.push_back("relative/f" + std::to_string(paths.size())); continue;
            default: break;  // a missing path, ending in '/'
        }
        paths.push_back(path.string());
        if (regular && paths.size() <= limits.max_files && content.size() <= limits.max_file_bytes &&
            total + content.size() <= limits.max_total_bytes) {
            total += content.size();
            expected.push_back({path.filename().string(), content});
        }
    }

    const auto files = read_dropped_files(paths, limits);
    if (files.size() != expected.size()) std::abort();
    std::size_t sum = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].name != expected[i].name || files[i].bytes != expected[i].bytes) std::abort();
        if (files[i].name.find('/') != std::string::npos) std::abort();
        if (files[i].bytes.size() > limits.max_file_bytes) std::abort();
        sum += files[i].bytes.size();
    }
    if (sum > limits.max_total_bytes) std::abort();
    return 0;
}
