// The paths service: text operations on file paths (in the system's style) and the
// program's own base folders: under the XDG directories, or under the
// folders Windows names for them.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/platform.hpp"
#include "services/service_call.hpp"
#include "util/result.hpp"

namespace brivane::services {

// Base folder name ("app_data", "cache", ...) → absolute folder, as UTF-8
// text in the system's own form. Names the system cannot give (no HOME) are
// missing.
using BaseDirectories = std::map<std::string, std::string, std::less<>>;

// How a system writes paths: "/" alone, or Windows's drive letters and UNC
// shares with either solidus.
enum class PathStyle { Posix, Windows };
#ifdef _WIN32
inline constexpr PathStyle kSystemPathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kSystemPathStyle = PathStyle::Posix;
#endif

// A path that names the same place from anywhere: "/..." (POSIX); "C:\...",
// "C:/..." or a share "\\server\share..." (Windows). A drive-relative
// ("C:x") or root-relative ("\x") Windows path is not absolute.
bool is_absolute_path(std::string_view path, PathStyle style);

// A path given to be inside a folder, as "/"-separated segments with "." and
// ".." applied ("" for the folder itself). Refused when it is absolute, has a
// root or a drive, or leads above the folder; on Windows also a segment the
// system would read as another one (a drive or stream ":", dots and spaces
// only). The error names `folder`.
Result<std::string> path_inside(std::string_view relative, const std::string& folder, PathStyle style);

// `inner` (as path_inside gives it) below the absolute folder `base`, with
// the style's separator.
std::string join_below(const std::string& base, std::string_view inner, PathStyle style);

// Whether the absolute `path` lies strictly below the absolute `root`, segment
// by segment; Windows compares letters without regard to case (its file
// systems do).
bool lies_below(std::string_view path, std::string_view root, PathStyle style);

// From the XDG variables (relative values are ignored, as the XDG rules
// ask) and HOME; the app_* folders are named after `identifier`.
BaseDirectories base_directories(
    const std::string& identifier,
    const std::function<std::optional<std::string>(const char*)>& env);

// From the folders Windows names (Known Folders; see platform::SystemFolders):
// relative or missing folders give no entry; the app_* folders are named
// after `identifier`, the roaming ones for what follows the person, the
// local ones for what stays on this machine (caches, logs).
BaseDirectories known_folder_directories(const std::string& identifier,
                                         const platform::SystemFolders& folders);

// The text operations of the paths service, in a system's style. POSIX:
// "/" alone. Windows: "/" and "\" both separate and "\" is written; a path's
// root is a drive ("C:" for the drive's current folder, "C:\" for its top),
// a share ("\\server\share\", always its top) or "\" (the current drive's
// top), and nothing goes above a root.
// ".", ".." and repeated separators go; a trailing separator stays; "" is ".".
std::string normalize_path(std::string_view path, PathStyle style = PathStyle::Posix);
// The non-empty paths joined by the separator, then normalized.
std::string join_paths(const std::vector<std::string>& paths, PathStyle style);
// The folder of the last segment ("." when there is none; a root stays itself).
std::string path_dirname(std::string_view path, PathStyle style);
// The last segment, trailing separators ignored ("" for a root).
std::string path_basename(std::string_view path, PathStyle style);
// From the last "." of the last segment on; "" when it has none or starts with it.
std::string path_extname(std::string_view path, PathStyle style);
// An absolute path from the paths taken right to left until one is absolute,
// after `cwd` (absolute, the program's current folder). On Windows a path on
// another drive than the one already found is passed over; a path rooted on
// no drive ("\x") or on a drive without its top ("C:x") takes the drive
// from the paths to its left or from `cwd`.
std::string resolve_path(const std::vector<std::string>& paths, std::string_view cwd, PathStyle style);

void add_paths_commands(const AddCommand& add, const BaseDirectories& dirs);

}  // namespace brivane::services
