#include "app/dropped_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "app/page_needs_policy.hpp"
#include "util/fd.hpp"

namespace brivane {
namespace {

// At most `limit` bytes of an open regular file; false when it has more
// (it may have grown since it was measured) or cannot be read.
bool read_all(int fd, std::size_t limit, std::string& out) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (out.size() + static_cast<std::size_t>(n) > limit) return false;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string base_name(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<platform::DroppedFile> read_dropped_files(const std::vector<std::string>& paths,
                                                      const DropLimits& limits) {
    std::vector<platform::DroppedFile> files;
    std::size_t total = 0;
    const std::size_t count = paths.size() < limits.max_files ? paths.size() : limits.max_files;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& path = paths[i];
        std::string name = base_name(path);
        if (path.empty() || path.front() != '/' || name.empty()) continue;
        // A device is never opened (opening some has effects of its own).
        // What is opened is opened without waiting (a pipe with no writer
        // would block) and judged again: the path may be swapped in between.
        struct stat named {};
        if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) continue;
        Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (fd.get() < 0) continue;
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        const auto size = static_cast<std::size_t>(info.st_size);
        if (size > limits.max_file_bytes || total + size > limits.max_total_bytes) continue;
        const std::size_t room = std::min(limits.max_file_bytes, limits.max_total_bytes - total);
        platform::DroppedFile file{std::move(name), {}};
        file.bytes.reserve(size);
        if (!read_all(fd.get(), room, file.bytes)) continue;
        total += file.bytes.size();
        files.push_back(std::move(file));
    }
    return files;
}

bool accept_file_drop(const platform::FileDropRequest& request, std::string_view service_host) {
    return !request.in_popup && is_secure_service_page(request.page_url, service_host);
}

}  // namespace brivane
