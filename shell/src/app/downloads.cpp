#include "app/downloads.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <cstring>
#include <random>

#include "util/fd.hpp"

namespace brivane {
namespace {

// Short enough that a numbered name and the engine's own suffix for its
// partial file stay under the 255 bytes of a file name.
constexpr std::size_t kMaxNameBytes = 200;
constexpr std::size_t kMaxExtensionBytes = 20;
constexpr unsigned kMaxNumber = 9999;

// Length of the UTF-8 sequence starting at `text[i]`, or 0 when it is not a
// valid one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t utf8_sequence(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length;
    unsigned value;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, value = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, value = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, value = lead & 0x07;
    else return 0;
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
        (length == 4 && (value < 0x10000 || value > 0x10FFFF)))
        return 0;
    return length;
}

// The longest prefix of `text` of at most `limit` bytes that ends on a
// character boundary (the text is valid UTF-8 here).
std::string_view cut(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) {
    const auto edge = [](char c) { return c == '.' || c == ' '; };
    while (!text.empty() && edge(text.front())) text.remove_prefix(1);
    while (!text.empty() && edge(text.back())) text.remove_suffix(1);
    return text;
}

// Splits "name.ext" at its extension; "archive.tar.gz" keeps ".tar.gz"
// together. A name without a dot (past its first byte) has none.
std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {name, {}};
    std::size_t start = dot;
    const std::size_t tar = name.rfind(".tar.", dot);
    if (tar != std::string_view::npos && tar > 0 && tar + 4 == dot) start = tar;
    return {name.substr(0, start), name.substr(start)};
}

void discard(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

std::string os_error(const std::string& what, const std::filesystem::path& path, int err) {
    return what + " " + path.string() + ": " + std::strerror(err);
}

#ifdef _WIN32
// Windows: a move without leave to replace fails when the name is taken.
// There is no folder descriptor to hold; `folder` is named each time.
using Folder = std::filesystem::path;

Folder open_folder(const std::filesystem::path& folder) { return folder; }
bool folder_open(const Folder& folder) {
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec);
}

int move_unless_taken(const std::filesystem::path& temp, const Folder& folder, const std::string& name) {
    const std::filesystem::path target = folder / std::filesystem::u8path(name);
    if (::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
    const DWORD err = ::GetLastError();
    if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) return EEXIST;
    return err == ERROR_ACCESS_DENIED ? EACCES : EIO;
}
#else
using Folder = Fd;

Fd open_folder(const std::filesystem::path& folder) {
    return Fd(open_path(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}
bool folder_open(const Fd& dir) { return dir.get() >= 0; }

// Moves `temp` to `name` in the folder open at `dir` unless that name is
// taken. 0 on success, otherwise the error number (EEXIST when taken).
int move_unless_taken(const std::filesystem::path& temp, const Fd& dir, const std::string& name) {
    if (::renameat2(AT_FDCWD, temp.c_str(), dir.get(), name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without an exclusive rename: a hard link is exclusive too.
    if (::linkat(AT_FDCWD, temp.c_str(), dir.get(), name.c_str(), 0) != 0) return errno;
    ::unlink(temp.c_str());
    return 0;
}
#endif

}  // namespace

std::filesystem::path download_folder(const std::optional<std::string>& desktop_download_dir,
                                      const std::string& home) {
    // The folders are UTF-8 text: on Windows a plain string would be read in
    // the system's code page and a name like "José" would name another folder.
    if (desktop_download_dir && !desktop_download_dir->empty()) {
        const auto desktop = std::filesystem::u8path(*desktop_download_dir);
        if (desktop.is_absolute()) return desktop;
    }
    return std::filesystem::u8path(home) / "Downloads";
}

std::string safe_download_name(std::string_view suggested) {
    const std::size_t slash = suggested.find_last_of("/\\");
    if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);

    std::string clean;
    for (std::size_t i = 0; i < suggested.size();) {
        const std::size_t length = utf8_sequence(suggested, i);
        if (length == 0) {
            clean += '_';
            ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(suggested[i]);
        if (length == 1 && (c < 0x20 || c == 0x7F || std::strchr("<>:\"|?*", c) != nullptr)) {
            clean += '_';
        } else {
            clean.append(suggested.substr(i, length));
        }
        i += length;
    }

    std::string_view name = trim(clean);
    if (name.empty()) return "download";
    if (name.size() <= kMaxNameBytes) return std::string(name);
    auto [stem, extension] = split_extension(name);
    if (extension.size() > kMaxExtensionBytes) stem = name, extension = {};
    std::string out(cut(stem, kMaxNameBytes - extension.size()));
    out = std::string(trim(out)) + std::string(extension);
    return trim(out).empty() ? "download" : out;
}

std::string numbered_download_name(std::string_view name, unsigned n) {
    if (n == 0) return std::string(name);
    auto [stem, extension] = split_extension(name);
    return std::string(stem) + " (" + std::to_string(n) + ")" + std::string(extension);
}

Result<std::filesystem::path> create_download_temp(const std::filesystem::path& folder) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".brivane-download-";
        for (int i = 0; i < 10; ++i) name += kLetters[pick(random)];
        const std::filesystem::path path = folder / name;
        const int fd = open_path(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) return fail(os_error("cannot create a file in", folder, errno));
    }
    return fail("cannot find a free temporary name in " + folder.string());
}

Result<std::filesystem::path> place_download(const std::filesystem::path& temp,
                                             const std::filesystem::path& folder,
                                             std::string_view name) {
    const std::string safe = safe_download_name(name);
    const Folder dir = open_folder(folder);
    if (!folder_open(dir)) {
        const int err = errno;
        discard(temp);
        return fail(os_error("cannot open the download folder", folder, err));
    }
    for (unsigned n = 0; n <= kMaxNumber; ++n) {
        const std::string candidate = numbered_download_name(safe, n);
        const int err = move_unless_taken(temp, dir, candidate);
        if (err == 0) return folder / std::filesystem::u8path(candidate);
        if (err != EEXIST) {
            discard(temp);
            return fail(os_error("cannot save the download as", folder / candidate, err));
        }
    }
    discard(temp);
    return fail("no free name for " + safe + " in " + folder.string());
}

std::optional<platform::SavedFile> identify_saved_download(const std::string& path) {
#ifdef _WIN32
    // The volume's serial number and the file's index name one file as a
    // device and an inode do; a link (reparse point) is not the saved file.
    const std::wstring wide = std::filesystem::u8path(path).wstring();
    HANDLE file = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    if (!known || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return std::nullopt;
    return platform::SavedFile{path, info.dwVolumeSerialNumber,
                               (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
#else
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return platform::SavedFile{path, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
#endif
}

bool still_saved_download(const platform::SavedFile& file) {
    const auto now = identify_saved_download(file.path);
    return now && now->device == file.device && now->inode == file.inode;
}

}  // namespace brivane
