// A file descriptor closed when it goes out of scope, on every way out.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#ifdef _WIN32
// What open(2) flags mean on Windows: files are bytes (no newline
// translation) and no child process inherits a descriptor; there are no
// terminals to adopt and reads never wait on a writer. Windows has no flag to
// refuse a link: callers resolve the path themselves before opening it.
#ifndef O_CLOEXEC
#define O_CLOEXEC (O_BINARY | O_NOINHERIT)
#endif
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#endif

namespace brivane {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// open(2) by path, in the system's own file names (wide on Windows).
inline int open_path(const std::filesystem::path& path, int flags, int mode = 0) {
#ifdef _WIN32
    return ::_wopen(path.c_str(), flags, mode);
#else
    return ::open(path.c_str(), flags, mode);
#endif
}

}  // namespace brivane
