/*
 * Two stateless decisions: one compares parsed origins, the other looks at the environment before
 * it probes devices.
 */
#include "engine/engine_tuning.hpp"

#include <string>

#include "util/url.hpp"

namespace brivane::engine {

bool swaps_processes_after(std::string_view committed_url, std::string_view local_origin) {
    const auto page = url::parse(committed_url);
    const auto local = url::parse(local_origin);
    // An address that does not parse cannot be shown to be local, so swapping stays allowed.
    if (!page || !local) return true;
    return !url::same_origin(*page, *local);
}

Variables toolkit_renderer_variables(const std::filesystem::path& system_root, const Getenv& getenv) {
    const std::string name = "GSK_RENDERER";
    // An empty list sets nothing.
    if (getenv(name).has_value()) return {};
    if (nvidia_driver_loaded(system_root) || has_render_node(system_root)) return {};
    return {{name, "cairo"}};
}

}  // namespace brivane::engine
