/*
 * Puts an installer on disk and picks one out of an extracted archive. The new folder and the
 * partial file are both made by calls that fail when the name is taken, so nothing already there
 * is written into. The order is folder first, then written or extracted content, then the search,
 * and system errors come back as text with the path and the reason.
 */
#include "updater/package_files.hpp"

#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

namespace brivane::updater {
namespace {

std::string os_error(const std::string& what, const std::filesystem::path& path, int err) {
    return what + " " + path.string() + ": " + std::system_category().message(err);
}

}  // namespace

Result<std::filesystem::path> create_update_dir(const std::filesystem::path& root, const std::string& prefix) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // sodium_init answers 1 when the library was already initialised, so only a negative value is
    // a failure.
    if (sodium_init() < 0) return fail("the random number source could not be initialised");
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = prefix;
        // sizeof counts the closing NUL, so the minus one leaves indexes 0 to 61.
        for (int i = 0; i < 6; ++i) name += alphabet[randombytes_uniform(sizeof alphabet - 1)];
        const auto path = root / name;
#if defined(_WIN32)
        std::error_code ec;
        if (std::filesystem::create_directory(path, ec)) return path;
        if (ec) return fail(os_error("cannot create", path, ec.value()));
#else
        // Mode 0700 keeps other users out from the moment the folder exists. Only EEXIST is worth
        // another random name; other errors end the loop at once.
        if (::mkdir(path.c_str(), 0700) == 0) return path;
        if (errno != EEXIST) return fail(os_error("cannot create", path, errno));
#endif
    }
    return fail("cannot create a new folder in " + root.string() + ": every name tried exists");
}

Result<void> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    auto partial = path;
    partial += ".part";
    // "x": created new, never an existing file or link.
    std::FILE* f = std::fopen(partial.string().c_str(), "wbx");
    if (!f) return fail(os_error("cannot create", partial, errno));
    constexpr size_t kChunk = size_t{1} << 20;
    for (size_t done = 0; done < bytes.size();) {
        const size_t n = std::min(kChunk, bytes.size() - done);
        if (std::fwrite(bytes.data() + done, 1, n, f) != n) {
            // Kept first, since closing and removing may overwrite errno before the message is
            // built.
            const int err = errno;
            std::fclose(f);
            std::remove(partial.string().c_str());
            return fail(os_error("cannot write", partial, err));
        }
        done += n;
    }
    // Buffered bytes may reach the disk only on closing, so a full disk can show up here, before
    // the rename.
    if (std::fclose(f) != 0) {
        const int err = errno;
        std::remove(partial.string().c_str());
        return fail(os_error("cannot write", partial, err));
    }
    std::error_code ec;
    std::filesystem::rename(partial, path, ec);
    if (ec) {
        std::remove(partial.string().c_str());
        return fail(os_error("cannot rename to", path, ec.value()));
    }
    return {};
}

Result<FoundInstaller> find_installer(const std::filesystem::path& dir) {
    std::error_code ec;
    std::vector<std::filesystem::path> names;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) names.push_back(it->path());
    if (ec) return fail(os_error("cannot list", dir, ec.value()));
    // Directory order is unspecified; sorting makes the choice repeatable, so "a.msi" wins over
    // "b.exe".
    std::sort(names.begin(), names.end());
    for (const auto& path : names) {
        const auto ext = path.extension().string();
        if (ext == ".exe") return FoundInstaller{path, InstallerKind::Nsis};
        if (ext == ".msi") return FoundInstaller{path, InstallerKind::Msi};
    }
    return fail("binary for the current target not found in the archive");
}

}  // namespace brivane::updater
