// Where a download is saved: the person's download folder, under the name
// the page suggested made safe, never over an existing file, and only once
// complete (the engine writes to a hidden temporary file first).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/page_needs.hpp"
#include "util/result.hpp"

namespace brivane {

// The folder downloads go to: the desktop's download folder when it names an
// absolute path, otherwise "Downloads" in the home folder (never the home
// folder itself by default).
std::filesystem::path download_folder(const std::optional<std::string>& desktop_download_dir,
                                      const std::string& home);

// The last path component of `suggested` with control characters, invalid
// UTF-8 and the characters other file systems reject replaced by "_", leading
// and trailing dots and spaces removed (no hidden file, no "." or ".."), cut
// to a length every file system takes; "download" when nothing is left.
std::string safe_download_name(std::string_view suggested);

// `name` for n = 0, otherwise "stem (n).ext" ("report (2).pdf",
// "data (1).tar.gz", "notes (3)").
std::string numbered_download_name(std::string_view name, unsigned n);

// A new, empty, hidden file in `folder` for the engine to write into.
Result<std::filesystem::path> create_download_temp(const std::filesystem::path& folder);

// Gives the complete file at `temp` its name in `folder`: `name` (made safe
// first), or the first numbered name that is free. An existing file, link or
// folder is never replaced, and the name never leads outside `folder`. On
// failure the temporary file is removed.
Result<std::filesystem::path> place_download(const std::filesystem::path& temp,
                                             const std::filesystem::path& folder,
                                             std::string_view name);

// The download just saved at `path`, as it is on the disk now; nothing when
// it is not a regular file there.
std::optional<platform::SavedFile> identify_saved_download(const std::string& path);

// Whether the file at the saved path is still the one the program saved
// (the same regular file, not one put there since under its name).
bool still_saved_download(const platform::SavedFile& file);

}  // namespace brivane
