// ZIP packages (libarchive): every entry name is checked before anything is
// written, and only plain files and folders below the target folder are
// extracted. Links, absolute names, drive letters and ".." (with either
// separator) make the whole archive fail.
#pragma once

#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace brivane::updater {

// True for a name that stays inside the folder it is extracted to.
bool safe_entry_name(std::string_view name);

Result<void> extract_zip(std::string_view bytes, const std::filesystem::path& dir);

}  // namespace brivane::updater
