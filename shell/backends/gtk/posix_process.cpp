#include "posix_process.hpp"

#include <gio/gio.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace brivane::gtk {

PosixProcess::PosixProcess(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
}

Result<std::string> PosixProcess::current_executable() const {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return fail(std::string("cannot find the program's own file: ") + std::strerror(errno));
    if (static_cast<size_t>(length) >= path.size()) return fail("the program's own path is too long");
    path.resize(static_cast<size_t>(length));
    return path;
}

Result<void> PosixProcess::spawn_detached(const std::string& program,
                                          const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A process group of its own: the new program does not go down with a
    // signal meant for ours (a terminal's Ctrl+C, a kill of our group).
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return fail("cannot start " + program + ": " + std::strerror(error));
    // Not waited for: this process ends soon after, and the child is then
    // adopted and reaped by init.
    return {};
}

Result<void> PosixProcess::open_file_with_system(const std::string& path) {
    // The same road as addresses take to their handler: GIO finds the type
    // of the file (by its name and bytes) and starts the default application
    // for it. No display-bound launch context: this runs on a worker thread.
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    g_object_unref(file);
    GError* error = nullptr;
    const gboolean opened = g_app_info_launch_default_for_uri(uri, nullptr, &error);
    g_free(uri);
    if (opened) return {};
    std::string message = error ? error->message : "cannot open " + path;
    g_clear_error(&error);
    return fail(message);
}

void PosixProcess::exit(int code) {
    std::fflush(nullptr);
    // _Exit: the webview's threads are still running and static destructors
    // must not pull their objects away beneath them.
    std::_Exit(code);
}

}  // namespace brivane::gtk
