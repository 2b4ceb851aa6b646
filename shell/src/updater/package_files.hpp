// The files of one installation: a new private folder in the temporary
// directory, the installer written into it only once complete, and the
// installer found in an extracted archive.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "updater/installer.hpp"
#include "util/result.hpp"

namespace brivane::updater {

// "<root>/<prefix>" followed by six random characters of A–Z, a–z, 0–9,
// created new (never an existing folder).
Result<std::filesystem::path> create_update_dir(const std::filesystem::path& root, const std::string& prefix);

// Writes `bytes` under a temporary name in `path`'s folder and renames it to
// `path` once complete, so no partial installer ever carries the final name.
Result<void> write_new_file(const std::filesystem::path& path, std::string_view bytes);

struct FoundInstaller {
    std::filesystem::path path;
    InstallerKind kind;
};

// The first plain file of `dir`'s top level (by name) whose extension is
// exactly "exe" or "msi".
Result<FoundInstaller> find_installer(const std::filesystem::path& dir);

}  // namespace brivane::updater
