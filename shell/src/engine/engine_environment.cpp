/*
 * Works out settings for the web engine from environment variables, files below a given system
 * root and write probes. The functions share no state and hand their findings back as values; none
 * of them changes the environment. Memory limits go from the meminfo text through
 * total_memory_bytes to memory_pressure_for, while disk_decision combines the profile folders with
 * shader_cache_folder and a caller's write check. check_writable is the one that touches the disk,
 * creating the folder if needed and a short-lived probe file.
 */
#include "engine/engine_environment.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>

namespace brivane::engine {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kGiB = 1024 * kMiB;

// A variable set to an empty string counts as set, so whatever the person chose is left alone.
bool is_set(const Getenv& getenv, const std::string& name) { return getenv(name).has_value(); }

}  // namespace

Getenv process_environment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

bool nvidia_driver_loaded(const std::filesystem::path& system_root) {
    std::error_code ec;
    return std::filesystem::exists(system_root / "sys/module/nvidia", ec);
}

// A missing or unreadable folder sets the error code and ends the loop, which reads as no render
// node. "renderD128" counts, "card0" does not.
bool has_render_node(const std::filesystem::path& system_root) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(system_root / "dev/dri", ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

// The switch is added when the NVIDIA module is present or no render node is found, unless the
// variable exists already.
Variables renderer_variables(const std::filesystem::path& system_root, const Getenv& getenv) {
    const std::string name = "WEBKIT_DISABLE_DMABUF_RENDERER";
    if (is_set(getenv, name)) return {};
    if (!nvidia_driver_loaded(system_root) && has_render_node(system_root)) return {};
    return {{name, "1"}};
}

// The sample line below gives 24682784 × 1024 = 25275170816 bytes. A missing line, no digits, zero
// or another unit gives nothing.
std::optional<std::uint64_t> total_memory_bytes(std::string_view meminfo) {
    // "MemTotal:       24682784 kB" on a line of its own.
    std::size_t at = 0;
    while (at < meminfo.size()) {
        std::size_t end = meminfo.find('\n', at);
        if (end == std::string_view::npos) end = meminfo.size();
        std::string_view line = meminfo.substr(at, end - at);
        // Moved on before the test below, so that skipping a line still makes progress.
        at = end + 1;
        if (!line.starts_with("MemTotal:")) continue;
        line.remove_prefix(9);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        std::uint64_t kib = 0;
        std::size_t digits = 0;
        for (char c : line) {
            if (c < '0' || c > '9') break;
            // Keeps the next digit's result at or below UINT64_MAX / 1024, so neither this step
            // nor the final multiplication by 1024 can overflow.
            if (kib > (UINT64_MAX / 1024 - 9) / 10) return std::nullopt;  // not a real machine
            kib = kib * 10 + static_cast<std::uint64_t>(c - '0');
            ++digits;
        }
        if (digits == 0 || kib == 0) return std::nullopt;
        std::string_view unit = line.substr(digits);
        while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
        if (!unit.starts_with("kB")) return std::nullopt;
        return kib * 1024;
    }
    return std::nullopt;
}

// A quarter of memory, raised to 1 GiB, but never above half of memory or 4 GiB. So 1 GiB of
// memory gives 512 MiB, 8 GiB gives 2 GiB and 32 GiB gives 4 GiB.
MemoryPressure memory_pressure_for(std::uint64_t total_bytes) {
    const std::uint64_t limit = std::min({std::max(total_bytes / 4, kGiB), total_bytes / 2, 4 * kGiB});
    MemoryPressure out;
    // At least 1, so a tiny total does not round down to a limit of zero.
    out.limit_mib = std::max<std::uint64_t>(limit / kMiB, 1);
    // The engine starts freeing caches at half the limit and tries harder
    // at three quarters; a page still above the limit is ended. Checked
    // every few seconds, so a page that allocates fast cannot get far past it.
    out.conservative = 0.5;
    out.strict = 0.75;
    out.kill = 1.0;
    out.poll_seconds = 5;
    return out;
}

std::optional<MemoryPressure> memory_pressure_at(const std::filesystem::path& system_root) {
    std::ifstream in(system_root / "proc/meminfo");
    if (!in) return std::nullopt;
    // The file is a few kilobytes; MemTotal is its first line.
    std::string text(8192, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Reading a file shorter than the buffer marks the stream as failed, so the byte count decides
    // what was read, not the stream's state.
    text.resize(static_cast<std::size_t>(in.gcount()));
    auto total = total_memory_bytes(text);
    if (!total) return std::nullopt;
    return memory_pressure_for(*total);
}

Result<void> check_writable(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail(folder.string() + ": " + ec.message());
    const std::filesystem::path probe = folder / ".brivane-write-check";
    std::FILE* file = std::fopen(probe.string().c_str(), "wb");
    if (!file) return fail(folder.string() + ": " + std::strerror(errno));
    // A few kilobytes: a file system with no free block refuses them even
    // where it still makes an empty file.
    const std::string block(4096, 'x');
    // Cleared so that an older error is not reported as the reason for this write.
    errno = 0;
    bool written = std::fwrite(block.data(), 1, block.size(), file) == block.size();
    // fwrite may only have filled the stdio buffer; the flush brings out a full disk. It stands
    // first so that it runs even after a short write.
    written = std::fflush(file) == 0 && written;
    // Kept now, because closing and removing the file may overwrite errno.
    const int reason = errno;
    std::fclose(file);
    std::filesystem::remove(probe, ec);
    if (!written) return fail(folder.string() + ": " + std::strerror(reason ? reason : EIO));
    return {};
}

// Empty variables are passed over like unset ones. With none usable the path is empty, which
// disk_decision treats as nothing to check.
std::filesystem::path shader_cache_folder(const Getenv& getenv) {
    auto non_empty = [&](const char* name) -> std::optional<std::string> {
        auto value = getenv(name);
        if (!value || value->empty()) return std::nullopt;
        return value;
    };
    if (auto dir = non_empty("MESA_SHADER_CACHE_DIR")) return *dir;
    if (auto cache = non_empty("XDG_CACHE_HOME")) return std::filesystem::path(*cache) / "mesa_shader_cache";
    if (auto home = non_empty("HOME")) return std::filesystem::path(*home) / ".cache/mesa_shader_cache";
    return {};
}

DiskDecision disk_decision(const std::vector<std::filesystem::path>& profile_folders,
                           const Getenv& getenv,
                           const std::function<Result<void>(const std::filesystem::path&)>& writable) {
    DiskDecision out;
    std::vector<std::string> problems;
    // Remembering results also keeps a folder that is listed twice from appearing twice in the
    // message.
    std::map<std::filesystem::path, bool> seen;  // each folder is probed once
    auto probe = [&](const std::filesystem::path& folder) {
        if (folder.empty()) return true;
        if (auto it = seen.find(folder); it != seen.end()) return it->second;
        auto result = writable(folder);
        if (!result) problems.push_back(result.error());
        return seen[folder] = result.ok();
    };
    // Called for its record of problems; the result itself is not needed here.
    for (const auto& folder : profile_folders) probe(folder);

    const std::string cache_switch = "MESA_SHADER_CACHE_DISABLE";
    bool cache_off = false;
    // When the person has set the switch, the cache folder is not probed at all, so it is neither
    // created nor reported.
    if (!is_set(getenv, cache_switch) && !probe(shader_cache_folder(getenv))) {
        out.variables.push_back({cache_switch, "true"});
        cache_off = true;
    }
    // A cache switched off above has always left a problem behind, so returning here never drops
    // its variable.
    if (problems.empty()) return out;

    out.message = "cannot write to ";
    for (std::size_t i = 0; i < problems.size(); ++i) out.message += (i ? "; " : "") + problems[i];
    out.message += cache_off ? " (the graphics shader cache is off; what the web profile would store there is lost)"
                             : " (what the web profile would store there is lost)";
    return out;
}

}  // namespace brivane::engine
