/*
 * Works on paths as text, in either POSIX or Windows form whatever system it runs on, and builds
 * the table of base folders that pages may name. The public functions take a style and pass to a
 * posix_ or windows_ helper; both families share segments() and collapse(), which work with "/"
 * inside and have it turned into "\" at the end. The folder tables are built from environment
 * variables or from the system's known folders, and an entry without an absolute path is left out.
 * Apart from asking for the current folder, nothing here touches the disk, so links are not
 * followed.
 */
#include "services/paths.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/json_text.hpp"

namespace brivane::services {
namespace {

using nlohmann::json;

// Under POSIX a backslash is an ordinary character of a file name, so it splits nothing there.
bool separator(char c, PathStyle style) {
    return c == '/' || (style == PathStyle::Windows && c == '\\');
}

// The segments of `path`, empty ones included.
std::vector<std::string_view> segments(std::string_view path, PathStyle style) {
    // The pieces are views into `path` and are valid only as long as its text. "/a//b" gives "",
    // "a", "", "b", and an empty path gives one empty piece.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // Runs one step past the end, so that the last piece is closed without a separator after it.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || separator(path[i], style)) {
            out.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

// Segments with "." and empty ones dropped and ".." applied; a ".." that
// would go above the start is kept only for a relative path.
std::string collapse(std::string_view path, bool keep_above, PathStyle style = PathStyle::Posix) {
    // The result is joined with "/" in either style, has no separator at its ends, and is empty
    // when nothing is left. "a/../../b" becomes "../b" with keep_above and "b" without it.
    std::vector<std::string_view> parts;
    for (std::string_view part : segments(path, style)) {
        if (part == "..") {
            // A ".." that was kept must not be taken back by the next one, or "../.." would come
            // out empty instead of going up twice.
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (keep_above) parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
    }
    std::string out;
    for (std::string_view part : parts) {
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

// Stops at one character, so "///" becomes "/" and the root is not lost.
std::string_view strip_trailing(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

// A trailing slash does not count: "/a/b/" gives "b". The root has no name and gives an empty
// text.
std::string posix_basename(std::string_view path) {
    path = strip_trailing(path);
    if (path == "/") return "";
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string posix_dirname(std::string_view path) {
    if (path.empty()) return ".";
    path = strip_trailing(path);
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    // Repeated slashes before the name are dropped too: for "/a//b" the cut leaves "/a/", which
    // becomes "/a".
    return std::string(strip_trailing(path.substr(0, slash)));
}

std::string posix_normalize(std::string_view path) {
    if (path.empty()) return ".";
    const bool absolute = path[0] == '/';
    const bool trailing = path.back() == '/';
    // An absolute path cannot climb above the root, so "/../a" is "/a", while the relative "../a"
    // keeps its "..".
    std::string body = collapse(path, !absolute);
    if (body.empty()) return absolute ? "/" : ".";
    // One trailing slash survives if the path had any: "/a/./b/../" becomes "/a/". Callers that
    // add a segment afterwards have to allow for it, as join_below() does.
    if (trailing) body += '/';
    return absolute ? "/" + body : body;
}

// Goes from the last path to the first, putting each in front, and stops at the first absolute
// one, since what stands before it no longer matters: "/a", "/b", "c" gives "/b/c". If none is
// absolute, `cwd` goes in front: "a", "..", "b" in "/home" gives "/home/b". The result has no
// trailing slash.
std::string posix_resolve(const std::vector<std::string>& paths, std::string_view cwd) {
    std::string joined;
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        if (it->empty()) continue;
        joined = joined.empty() ? *it : *it + "/" + joined;
        if ((*it)[0] == '/') break;
    }
    if (joined.empty() || joined[0] != '/') joined = std::string(cwd) + "/" + joined;
    return "/" + collapse(joined, false);
}

bool windows_separator(char c) { return separator(c, PathStyle::Windows); }

bool ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Windows names are compared without regard to ASCII case only; other letters must match byte for
// byte.
bool same_segment(std::string_view a, std::string_view b, PathStyle style) {
    if (style == PathStyle::Posix) return a == b;
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// The root a Windows path starts with.
struct WindowsRoot {
    std::size_t length = 0;  // of the root as the path writes it
    std::string device;      // "C:" or "\\server\share"; "" for none
    bool top = false;        // it names a top folder, not a drive's current one
};

// Splits off the start that ".." must not remove. "C:\x" has device "C:", length 3 and top set;
// "C:x" has length 2 and no top, as it counts from that drive's current folder; "\x" has top but
// no device; a plain "x" has none of these.
WindowsRoot windows_root(std::string_view path) {
    WindowsRoot root;
    const auto sep = windows_separator;
    // Must come before the test for a single separator, which a share's path would also pass.
    if (path.size() >= 2 && sep(path[0]) && sep(path[1])) {
        // A share: two separators, the server, a separator, the share.
        std::size_t server_end = 2;
        while (server_end < path.size() && !sep(path[server_end])) ++server_end;
        std::size_t share = server_end;
        while (share < path.size() && sep(path[share])) ++share;
        std::size_t share_end = share;
        while (share_end < path.size() && !sep(path[share_end])) ++share_end;
        root.top = true;
        if (server_end > 2 && share_end > share) {
            // The device is rebuilt with backslashes, so "//srv/share/x" and "\\srv\share\x" give
            // the same one. The length is measured in the path as written and takes in the
            // separator after the share: 12 for both.
            root.device = "\\\\" + std::string(path.substr(2, server_end - 2)) + "\\" +
                          std::string(path.substr(share, share_end - share));
            root.length = share_end < path.size() ? share_end + 1 : share_end;
        } else {
            root.length = 1;  // no whole share: the current drive's top
        }
        return root;
    }
    if (path.size() >= 2 && ascii_alpha(path[0]) && path[1] == ':') {
        root.device = std::string(path.substr(0, 2));
        // The separator after the colon separates "C:\x" from "C:x", and it counts as part of the
        // root.
        root.top = path.size() > 2 && sep(path[2]);
        root.length = root.top ? 3 : 2;
        return root;
    }
    if (!path.empty() && sep(path[0])) {
        root.top = true;
        root.length = 1;
    }
    return root;
}

// `collapse`'s segments with Windows's separator.
std::string windows_body(std::string_view path, bool keep_above) {
    std::string body = collapse(path, keep_above, PathStyle::Windows);
    std::replace(body.begin(), body.end(), '/', '\\');
    return body;
}

std::string windows_normalize(std::string_view path) {
    if (path.empty()) return ".";
    const WindowsRoot root = windows_root(path);
    const std::string_view rest = path.substr(root.length);
    // ".." is kept only when the root does not name a top folder: "C:..\a" keeps it, "C:\..\a"
    // becomes "C:\a".
    std::string body = windows_body(rest, !root.top);
    // "C:a\.." comes to "C:." and not to a bare "C:". With a top folder the root alone is enough,
    // so "C:\" stays as it is.
    if (body.empty() && !root.top) body = ".";
    else if (!body.empty() && windows_separator(path.back())) body += '\\';
    return root.device + (root.top ? "\\" : "") + body;
}

// What follows the root, without trailing separators. windows_dirname() and windows_basename()
// both cut this part, so neither can cut into a drive or share.
std::string_view windows_rest(std::string_view path, const WindowsRoot& root) {
    std::string_view rest = path.substr(root.length);
    while (!rest.empty() && windows_separator(rest.back())) rest.remove_suffix(1);
    return rest;
}

std::size_t last_windows_separator(std::string_view text) {
    for (std::size_t i = text.size(); i > 0; --i)
        if (windows_separator(text[i - 1])) return i - 1;
    return std::string_view::npos;
}

std::string windows_dirname(std::string_view path) {
    if (path.empty()) return ".";
    const WindowsRoot root = windows_root(path);
    const std::string_view rest = windows_rest(path, root);
    const std::size_t last = last_windows_separator(rest);
    // With no separator left the parent is the root as written: "C:\a" gives "C:\", "C:a" gives
    // "C:", and "a" gives ".".
    if (last == std::string_view::npos) return root.length ? std::string(path.substr(0, root.length)) : ".";
    // The separators before the name go as well, so "C:\a\\b" gives "C:\a".
    std::string_view head = rest.substr(0, last);
    while (!head.empty() && windows_separator(head.back())) head.remove_suffix(1);
    return std::string(path.substr(0, root.length)) + std::string(head);
}

std::string windows_basename(std::string_view path) {
    const std::string_view rest = windows_rest(path, windows_root(path));
    const std::size_t last = last_windows_separator(rest);
    return std::string(last == std::string_view::npos ? rest : rest.substr(last + 1));
}

// Looks for two things from right to left, a device and a top folder, which may come from
// different paths: for "\x" in "C:\w" the path gives the top and the current folder gives the
// drive, so the result is "C:\x".
std::string windows_resolve(const std::vector<std::string>& paths, std::string_view cwd) {
    std::string device, tail;
    bool top = false;
    // Right to left, then the current folder.
    std::vector<std::string_view> order(paths.rbegin(), paths.rend());
    order.push_back(cwd);
    // Ends early only when both are known; a top folder alone still needs a drive.
    for (std::size_t i = 0; i < order.size() && !(top && !device.empty()); ++i) {
        const std::string_view path = order[i];
        if (path.empty()) continue;
        const WindowsRoot root = windows_root(path);
        // A path on another drive than the one already found adds nothing. "D:\x", "C:a", "b" in
        // "C:\w" skips "D:\x" and gives "C:\w\a\b".
        const bool other_drive = !root.device.empty() && !device.empty() &&
                                 !same_segment(root.device, device, PathStyle::Windows);
        if (other_drive) {
            // The current folder is on another drive: the found drive's top.
            if (i + 1 == order.size()) top = true;
            continue;
        }
        if (device.empty()) device = root.device;
        // Once a top folder is found, paths further left may still give the device but no more
        // segments.
        if (!top) {
            tail = std::string(path.substr(root.length)) + "\\" + tail;
            top = root.top;
        }
    }
    // The tail was put together with a separator after each part; windows_body() drops the doubled
    // and trailing ones.
    std::string out = device + (top ? "\\" : "") + windows_body(tail, !top);
    return out.empty() ? "." : out;
}

std::string extension_of(const std::string& name) {
    auto dot = name.rfind('.');
    // A leading dot marks a whole name and not an extension, so ".profile" has none, while
    // "a.tar.gz" has ".gz". The name ".." needs its own test because its last dot is at position
    // 1.
    if (dot == std::string::npos || dot == 0 || name == "..") return "";
    return name.substr(dot);
}

// One entry that is not a text makes the whole list fail, so that no segment is silently lost from
// a joined path.
Result<std::vector<std::string>> text_list(const json& args, const char* name) {
    const json* v = optional_arg(args, name);
    if (!v || !v->is_array()) return fail(std::string("the argument ") + name + " must be a list of texts");
    std::vector<std::string> out;
    for (const json& item : *v) {
        if (!item.is_string()) return fail(std::string("the argument ") + name + " must be a list of texts");
        out.push_back(item.get<std::string>());
    }
    return out;
}

// The program's current folder as UTF-8 text; the system's top folder when
// it has none.
std::string current_folder() {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec || cwd.empty()) return kSystemPathStyle == PathStyle::Windows ? "\\" : "/";
    // u8string() gives UTF-8 whatever the system's own path encoding; its bytes are then copied
    // unchanged into an ordinary string.
    const std::u8string text = cwd.u8string();
    return std::string(text.begin(), text.end());
}

// Answers a base folder as JSON text, with "path" added below it when given. A folder missing from
// `dirs` is an error, which is how one the system could not supply is reported.
Result<std::string> resolve_directory(const json& args, const BaseDirectories& dirs) {
    auto directory = text_arg(args, "directory");
    if (!directory) return fail(directory.error());
    auto it = dirs.find(*directory);
    if (it == dirs.end()) return fail("the folder " + *directory + " is not known on this system");
    std::string result = it->second;
    if (const json* sub = optional_arg(args, "path")) {
        if (!sub->is_string()) return fail("the argument path must be a text");
        // The answer stays inside the base folder: no absolute path, no way up.
        auto inner = path_inside(sub->get<std::string>(), *directory, kSystemPathStyle);
        if (!inner) return fail(inner.error());
        result = join_below(result, *inner, kSystemPathStyle);
    }
    return json_text_string(result);
}


// A segment Windows would not take as written: a drive or a stream (":"),
// or one of dots and spaces only, which it trims to "." or "..".
bool misread_on_windows(std::string_view part) {
    if (part.find(':') != std::string_view::npos) return true;
    // These three are left to collapse(). They must be let through before the next test, which
    // finds nothing but dots and spaces in them too.
    if (part.empty() || part == "." || part == "..") return false;
    // Catches pieces such as "..." or ".. ", which collapse() would keep as ordinary names.
    return part.find_first_not_of(". ") == std::string_view::npos;
}

}  // namespace

// For Windows this means a drive with a separator, "C:\", or two separators followed by something
// else, "\\s". Both "C:x" and "\x" are not absolute, as they depend on the current folder or
// drive.
bool is_absolute_path(std::string_view path, PathStyle style) {
    if (style == PathStyle::Posix) return !path.empty() && path[0] == '/';
    if (path.size() >= 3 && ascii_alpha(path[0]) && path[1] == ':' && separator(path[2], style)) return true;
    return path.size() >= 3 && separator(path[0], style) && separator(path[1], style) &&
           !separator(path[2], style);
}

// Gives the path with "." and ".." worked out and "/" between its segments, ready for
// join_below(). An empty result means the folder itself. "a/../b" gives "b"; "a/../../b" is
// refused.
Result<std::string> path_inside(std::string_view relative, const std::string& folder, PathStyle style) {
    const std::string text(relative);
    // These two tests catch what is_absolute_path() lets by under Windows: "\x" and "C:x" are not
    // absolute, yet they do not count from the base folder either.
    const bool rooted = !relative.empty() && separator(relative[0], style);
    const bool drive = style == PathStyle::Windows && relative.size() >= 2 && relative[1] == ':';
    if (rooted || drive || is_absolute_path(relative, style))
        return fail("the path inside " + folder + " must be relative: " + text);
    if (style == PathStyle::Windows) {
        for (std::string_view part : segments(relative, style))
            if (misread_on_windows(part)) return fail("the path inside " + folder + " is not a plain one: " + text);
    }
    // keep_above has to be true here: a climb out of the folder then stays visible as a leading
    // "..", where false would drop it and let the path pass as if it lay inside.
    std::string inner = collapse(relative, true, style);
    // Tests for ".." as a whole segment, so a name such as "..x" is accepted.
    if (inner == ".." || inner.rfind("../", 0) == 0) return fail("the path leaves the folder " + folder + ": " + text);
    return inner;
}

// `inner` is added as it stands, with only "/" turned into the style's separator, so a path from a
// page has to pass path_inside() first.
std::string join_below(const std::string& base, std::string_view inner, PathStyle style) {
    if (inner.empty()) return base;
    const char sep = style == PathStyle::Windows ? '\\' : '/';
    std::string out = base;
    // A base that ends in a separator, such as "/" or "C:\", gets no second one.
    if (out.empty() || !separator(out.back(), style)) out += sep;
    for (char c : inner) out += c == '/' ? sep : c;
    return out;
}

// Compares whole segments, so "/ab" is not below "/a", and neither is "/a" itself. Here ".."
// counts as an ordinary segment and is not applied, so both paths must already be resolved.
bool lies_below(std::string_view path, std::string_view root, PathStyle style) {
    if (!is_absolute_path(path, style) || !is_absolute_path(root, style)) return false;
    // A share's path begins with two separators, a drive's or POSIX path with
    // fewer: they never match each other.
    auto lead = [style](std::string_view p) { return p.size() >= 2 && separator(p[0], style) && separator(p[1], style); };
    if (lead(path) != lead(root)) return false;
    // Empty segments are dropped, so doubled or trailing separators make no difference. The root
    // "/" leaves no segments, and any path with at least one lies below it.
    auto kept = [style](std::string_view p) {
        std::vector<std::string_view> out;
        for (std::string_view part : segments(p, style))
            if (!part.empty()) out.push_back(part);
        return out;
    };
    const auto p = kept(path);
    const auto r = kept(root);
    if (p.size() <= r.size()) return false;
    for (std::size_t i = 0; i < r.size(); ++i)
        if (!same_segment(p[i], r[i], style)) return false;
    return true;
}

// The Windows table, made from the folders the system reports. Settings and data share the roaming
// folder, while cache and logs go under the local one.
BaseDirectories known_folder_directories(const std::string& identifier, const platform::SystemFolders& folders) {
    constexpr PathStyle kWin = PathStyle::Windows;
    auto folder = [](const std::string& raw) -> std::optional<std::string> {
        if (!is_absolute_path(raw, kWin)) return std::nullopt;
        std::string out = raw;
        // Drops trailing separators as long as the path stays absolute: "C:\Users\" becomes
        // "C:\Users", but "C:\" is kept, since "C:" alone means that drive's current folder.
        while (separator(out.back(), kWin) && is_absolute_path(std::string_view(out).substr(0, out.size() - 1), kWin))
            out.pop_back();
        return out;
    };
    BaseDirectories dirs;
    auto put = [&dirs](const char* name, const std::optional<std::string>& path) {
        if (path) dirs[name] = *path;
    };
    put("home", folder(folders.profile));
    put("temp", folder(folders.temp));
    put("desktop", folder(folders.desktop));
    put("document", folder(folders.documents));
    put("download", folder(folders.downloads));
    put("picture", folder(folders.pictures));
    put("audio", folder(folders.music));
    put("video", folder(folders.videos));
    if (const auto roaming = folder(folders.roaming_data)) {
        dirs["data"] = dirs["config"] = *roaming;
        dirs["app_data"] = dirs["app_config"] = join_below(*roaming, identifier, kWin);
    }
    if (const auto local = folder(folders.local_data)) {
        dirs["local_data"] = dirs["cache"] = *local;
        dirs["app_local_data"] = dirs["app_cache"] = join_below(*local, identifier, kWin);
        // Reads an entry set on the line before; with the order reversed, operator[] would quietly
        // supply an empty base.
        dirs["app_log"] = join_below(dirs["app_local_data"], "logs", kWin);
    }
    return dirs;
}

std::string normalize_path(std::string_view path, PathStyle style) {
    return style == PathStyle::Windows ? windows_normalize(path) : posix_normalize(path);
}

// Unlike resolve_path(), a later absolute path does not start over: "/a" and "/b" give "/a/b".
// Empty parts are passed over, and if nothing is left the answer is ".".
std::string join_paths(const std::vector<std::string>& paths, PathStyle style) {
    const char sep = style == PathStyle::Windows ? '\\' : '/';
    std::string joined;
    for (const auto& p : paths)
        if (!p.empty()) joined += (joined.empty() ? "" : std::string(1, sep)) + p;
    return normalize_path(joined, style);
}

std::string path_dirname(std::string_view path, PathStyle style) {
    return style == PathStyle::Windows ? windows_dirname(path) : posix_dirname(path);
}

std::string path_basename(std::string_view path, PathStyle style) {
    return style == PathStyle::Windows ? windows_basename(path) : posix_basename(path);
}

// Takes the last name first, so a dot in a folder's name does not count: "/a.b/c" has no
// extension.
std::string path_extname(std::string_view path, PathStyle style) {
    return extension_of(path_basename(path, style));
}

std::string resolve_path(const std::vector<std::string>& paths, std::string_view cwd, PathStyle style) {
    return style == PathStyle::Windows ? windows_resolve(paths, cwd) : posix_resolve(paths, cwd);
}

// The POSIX table. The environment comes in as a function, so the result depends on nothing but
// the arguments. With HOME=/home/u and no XDG variables, "data" is /home/u/.local/share,
// "app_data" adds the identifier below it, and "app_log" adds "logs" below that.
BaseDirectories base_directories(const std::string& identifier,
                                 const std::function<std::optional<std::string>(const char*)>& env) {
    BaseDirectories dirs;
    constexpr PathStyle kPosix = PathStyle::Posix;
    auto absolute = [&](const char* name) -> std::optional<std::string> {
        auto value = env(name);
        // A relative value is treated as if the variable were unset, so the fallback applies and
        // the table holds absolute paths only.
        if (!value || !is_absolute_path(*value, kPosix)) return std::nullopt;
        return normalize_path(*value);
    };
    const auto home = absolute("HOME");
    auto xdg = [&](const char* name, const char* fallback) -> std::optional<std::string> {
        if (auto v = absolute(name)) return v;
        if (home) return join_below(*home, fallback, kPosix);
        // With neither the variable nor a home folder the base is left out, together with its
        // "app_" entry.
        return std::nullopt;
    };
    if (home) dirs["home"] = *home;
    dirs["temp"] = absolute("TMPDIR").value_or("/tmp");
    const std::pair<const char*, std::optional<std::string>> bases[] = {
        {"data", xdg("XDG_DATA_HOME", ".local/share")},
        {"config", xdg("XDG_CONFIG_HOME", ".config")},
        {"cache", xdg("XDG_CACHE_HOME", ".cache")},
    };
    for (const auto& [name, base] : bases) {
        if (!base) continue;
        dirs[name] = *base;
        dirs[std::string("app_") + name] = join_below(*base, identifier, kPosix);
    }
    // The local names are aliases of the data folders here, as POSIX has no split between roaming
    // and local data.
    if (dirs.count("data")) {
        dirs["local_data"] = dirs["data"];
        dirs["app_local_data"] = dirs["app_data"];
        dirs["app_log"] = join_below(dirs["app_data"], "logs", kPosix);
    }
    return dirs;
}

void add_paths_commands(const AddCommand& add, const BaseDirectories& dirs) {
    auto on = [&add](const char* name, std::function<Answer(const json& args)> run) {
        add(name, Runs::AtOnce,
            [run = std::move(run)](const ipc::Call& call, ResourceTable&) { return run(call.args); });
    };
    // The table is copied into the handler, which stays in use after `dirs` may be gone.
    on("path|resolve_directory", [dirs](const json& args) { return resolve_directory(args, dirs); });
    on("path|resolve", [](const json& args) -> Answer {
        auto paths = text_list(args, "paths");
        if (!paths) return failure(paths.error());
        // The current folder is asked for at each call, so the answer follows a change of it.
        return json_text_string(resolve_path(*paths, current_folder(), kSystemPathStyle));
    });
    on("path|join", [](const json& args) -> Answer {
        auto paths = text_list(args, "paths");
        if (!paths) return failure(paths.error());
        return json_text_string(join_paths(*paths, kSystemPathStyle));
    });
    // An operation on the text "path", in the system's style.
    using Op = std::string (*)(std::string_view, PathStyle);
    for (const auto& [name, op] : {std::pair<const char*, Op>{"path|dirname", path_dirname},
                                   std::pair<const char*, Op>{"path|extname", path_extname},
                                   std::pair<const char*, Op>{"path|normalize", normalize_path}}) {
        on(name, [op = op](const json& args) -> Answer {
            auto path = text_arg(args, "path");
            if (!path) return failure(path.error());
            return json_text_string(op(*path, kSystemPathStyle));
        });
    }
    on("path|basename", [](const json& args) -> Answer {
        auto path = text_arg(args, "path");
        if (!path) return failure(path.error());
        std::string base = path_basename(*path, kSystemPathStyle);
        if (const json* ext = optional_arg(args, "ext"); ext && ext->is_string()) {
            const std::string suffix = ext->get<std::string>();
            // The name must be longer than the suffix, so that it is never cut to nothing: ".txt"
            // without ".txt" stays ".txt", while "a.txt" becomes "a". The suffix is compared
            // exactly, case included, and need not begin with a dot.
            if (!suffix.empty() && base.size() > suffix.size() &&
                base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0)
                base.resize(base.size() - suffix.size());
        }
        return json_text_string(base);
    });
    on("path|is_absolute", [](const json& args) -> Answer {
        auto path = text_arg(args, "path");
        if (!path) return failure(path.error());
        return std::string(is_absolute_path(*path, kSystemPathStyle) ? "true" : "false");
    });
}

}  // namespace brivane::services
