// ZIP packages (libarchive): every entry name is checked before anything is
// written, and only plain files and folders below the target folder are
// extracted. Links, absolute names, drive letters and ".." (with either
// separator) make the whole archive fail. What an archive may write is
// bounded: in entries, and in bytes actually written (a size an entry
// declares is never used for anything).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace brivane::updater {

// True for a name that stays inside the folder it is extracted to.
bool safe_entry_name(std::string_view name);

struct ExtractLimits {
    std::size_t max_bytes = 0;    // all entries' contents together
    std::size_t max_entries = 0;  // files and folders
};

Result<void> extract_zip(std::string_view bytes, const std::filesystem::path& dir, const ExtractLimits& limits);

}  // namespace brivane::updater
