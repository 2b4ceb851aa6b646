// What the browser engine is given before it starts, decided from the
// machine it runs on: the renderer on drivers known to paint nothing, a
// memory limit for web processes sized from the machine's memory, and what
// to turn off when the profile's disk cannot take writes. Plain functions of
// a system root and an environment, so tests can hand in a fake of each.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace brivane::engine {

// Reads one environment variable; nullopt when it is not set at all (a
// variable set to the empty string is set).
using Getenv = std::function<std::optional<std::string>(const std::string& name)>;

// The process's own environment.
Getenv process_environment();

using Variables = std::vector<std::pair<std::string, std::string>>;

// Whether the proprietary NVIDIA driver is loaded (`<root>/sys/module/nvidia`).
bool nvidia_driver_loaded(const std::filesystem::path& system_root);

// Whether the machine has a GPU render node (`<root>/dev/dri/renderD*`).
bool has_render_node(const std::filesystem::path& system_root);

// The engine's DMA-BUF renderer paints nothing with the proprietary NVIDIA
// driver loaded, and on a machine without a render node (a virtual machine
// without 3D, a remote desktop, a virtual screen) its frames reach the
// window seconds late or not at all: in both cases
// WEBKIT_DISABLE_DMABUF_RENDERER=1, unless the person set the variable
// themselves, to any value; their setting always wins.
Variables renderer_variables(const std::filesystem::path& system_root, const Getenv& getenv);

// Limits for each web process, as the engine's memory-pressure settings
// take them. Above `conservative` and `strict` (fractions of the limit) the
// process frees caches, above `kill` it is ended, and the window recovers
// the page as after a crash.
struct MemoryPressure {
    std::uint64_t limit_mib = 0;
    double conservative = 0;
    double strict = 0;
    double kill = 0;
    double poll_seconds = 0;
};

// MemTotal of a /proc/meminfo text, in bytes; nullopt when it has none.
std::optional<std::uint64_t> total_memory_bytes(std::string_view meminfo);

// A quarter of the machine's memory, at least 1 GiB, but never more than
// half the machine nor more than 4 GiB: a chat page stays far below it, a
// runaway page is ended long before the desktop runs out.
MemoryPressure memory_pressure_for(std::uint64_t total_bytes);

// Memory pressure for the machine at `system_root` (its /proc/meminfo);
// nullopt when the machine's memory cannot be read (the engine's own
// defaults apply then).
std::optional<MemoryPressure> memory_pressure_at(const std::filesystem::path& system_root);

// Writes a small file into `folder` (creating the folder) and removes it
// again. Fails with the folder and the system's reason ("No space left on
// device").
Result<void> check_writable(const std::filesystem::path& folder);

// Where the graphics driver keeps its shader disk cache (Mesa's rule).
std::filesystem::path shader_cache_folder(const Getenv& getenv);

// What to do about profile folders that cannot take writes.
struct DiskDecision {
    Variables variables;  // set before the engine starts
    std::string message;  // one line for standard error; empty when all is well
};

// `profile_folders`: where the engine keeps the profile (data, cache).
// `writable` probes one folder (check_writable outside tests). The graphics
// driver's shader cache maps its index file into memory and the process
// dies of SIGBUS the moment it touches a page a full disk cannot hold, so a
// full cache folder turns that cache off (MESA_SHADER_CACHE_DISABLE=true,
// unless the person set it). The engine itself carries on without a
// writable profile, only forgetting what it could not store.
DiskDecision disk_decision(const std::vector<std::filesystem::path>& profile_folders,
                           const Getenv& getenv,
                           const std::function<Result<void>(const std::filesystem::path&)>& writable);

}  // namespace brivane::engine
