#include "services/paths.hpp"

#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/json_text.hpp"

namespace brivane::services {
namespace {

using nlohmann::json;

// Segments with "." and empty ones dropped and ".." applied; a ".." that
// would go above the start is kept only for a relative path.
std::string collapse(std::string_view path, bool keep_above) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (keep_above) parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (std::string_view part : parts) {
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

std::string_view strip_trailing(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

std::string basename(std::string_view path) {
    path = strip_trailing(path);
    if (path == "/") return "";
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string dirname(std::string_view path) {
    if (path.empty()) return ".";
    path = strip_trailing(path);
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(strip_trailing(path.substr(0, slash)));
}

std::string extname(std::string_view path) {
    const std::string name = basename(path);
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";
    return name.substr(dot);
}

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

std::string resolve(const std::vector<std::string>& paths) {
    std::string joined;
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        if (it->empty()) continue;
        joined = joined.empty() ? *it : *it + "/" + joined;
        if ((*it)[0] == '/') break;
    }
    if (joined.empty() || joined[0] != '/') {
        std::error_code ec;
        const std::string cwd = std::filesystem::current_path(ec).string();
        joined = (ec ? std::string("/") : cwd) + "/" + joined;
    }
    return "/" + collapse(joined, false);
}

Result<std::string> resolve_directory(const json& args, const BaseDirectories& dirs) {
    auto directory = text_arg(args, "directory");
    if (!directory) return fail(directory.error());
    auto it = dirs.find(*directory);
    if (it == dirs.end()) return fail("the folder " + *directory + " is not known on this system");
    std::string result = it->second.string();
    if (const json* sub = optional_arg(args, "path")) {
        if (!sub->is_string()) return fail("the argument path must be a text");
        const std::string relative = sub->get<std::string>();
        // The answer stays inside the base folder: no absolute path, no way up.
        if (!relative.empty() && relative[0] == '/')
            return fail("the path inside " + *directory + " must be relative: " + relative);
        const std::string inner = collapse(relative, true);
        if (inner == ".." || inner.rfind("../", 0) == 0)
            return fail("the path leaves the folder " + *directory + ": " + relative);
        if (!inner.empty()) result += "/" + inner;
    }
    return json_text_string(result);
}

}  // namespace

std::string normalize_path(std::string_view path) {
    if (path.empty()) return ".";
    const bool absolute = path[0] == '/';
    const bool trailing = path.back() == '/';
    std::string body = collapse(path, !absolute);
    if (body.empty()) return absolute ? "/" : ".";
    if (trailing) body += '/';
    return absolute ? "/" + body : body;
}

BaseDirectories base_directories(const std::string& identifier,
                                 const std::function<std::optional<std::string>(const char*)>& env) {
    BaseDirectories dirs;
    auto absolute = [&](const char* name) -> std::optional<std::filesystem::path> {
        auto value = env(name);
        if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
        return std::filesystem::path(normalize_path(*value));
    };
    const auto home = absolute("HOME");
    auto xdg = [&](const char* name, const char* fallback) -> std::optional<std::filesystem::path> {
        if (auto v = absolute(name)) return v;
        if (home) return *home / fallback;
        return std::nullopt;
    };
    if (home) dirs["home"] = *home;
    dirs["temp"] = absolute("TMPDIR").value_or("/tmp");
    const std::pair<const char*, std::optional<std::filesystem::path>> bases[] = {
        {"data", xdg("XDG_DATA_HOME", ".local/share")},
        {"config", xdg("XDG_CONFIG_HOME", ".config")},
        {"cache", xdg("XDG_CACHE_HOME", ".cache")},
    };
    for (const auto& [name, base] : bases) {
        if (!base) continue;
        dirs[name] = *base;
        dirs[std::string("app_") + name] = *base / identifier;
    }
    if (dirs.count("data")) {
        dirs["local_data"] = dirs["data"];
        dirs["app_local_data"] = dirs["app_data"];
        dirs["app_log"] = dirs["app_data"] / "logs";
    }
    return dirs;
}

void add_paths_commands(const AddCommand& add, const BaseDirectories& dirs) {
    auto on = [&add](const char* name, std::function<Answer(const json& args)> run) {
        add(name, Runs::AtOnce,
            [run = std::move(run)](const ipc::Call& call, ResourceTable&) { return run(call.args); });
    };
    on("path|resolve_directory", [dirs](const json& args) { return resolve_directory(args, dirs); });
    on("path|resolve", [](const json& args) -> Answer {
        auto paths = text_list(args, "paths");
        if (!paths) return failure(paths.error());
        return json_text_string(resolve(*paths));
    });
    on("path|join", [](const json& args) -> Answer {
        auto paths = text_list(args, "paths");
        if (!paths) return failure(paths.error());
        std::string joined;
        for (const auto& p : *paths)
            if (!p.empty()) joined += (joined.empty() ? "" : "/") + p;
        return json_text_string(normalize_path(joined));
    });
    // An operation on the text "path".
    using Op = std::string (*)(std::string_view);
    for (const auto& [name, op] : {std::pair<const char*, Op>{"path|dirname", dirname},
                                   std::pair<const char*, Op>{"path|extname", extname},
                                   std::pair<const char*, Op>{"path|normalize", normalize_path}}) {
        on(name, [op = op](const json& args) -> Answer {
            auto path = text_arg(args, "path");
            if (!path) return failure(path.error());
            return json_text_string(op(*path));
        });
    }
    on("path|basename", [](const json& args) -> Answer {
        auto path = text_arg(args, "path");
        if (!path) return failure(path.error());
        std::string base = basename(*path);
        if (const json* ext = optional_arg(args, "ext"); ext && ext->is_string()) {
            const std::string suffix = ext->get<std::string>();
            if (!suffix.empty() && base.size() > suffix.size() &&
                base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0)
                base.resize(base.size() - suffix.size());
        }
        return json_text_string(base);
    });
    on("path|is_absolute", [](const json& args) -> Answer {
        auto path = text_arg(args, "path");
        if (!path) return failure(path.error());
        return std::string(!path->empty() && (*path)[0] == '/' ? "true" : "false");
    });
}

}  // namespace brivane::services
