#include "engine/engine_tuning.hpp"

#include <string>
#include <system_error>

#include "util/url.hpp"

namespace brivane::engine {
namespace {

bool has_render_node(const std::filesystem::path& dri) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dri, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

}  // namespace

bool swaps_processes_after(std::string_view committed_url, std::string_view local_origin) {
    const auto page = url::parse(committed_url);
    const auto local = url::parse(local_origin);
    if (!page || !local) return true;
    return !url::same_origin(*page, *local);
}

Variables toolkit_renderer_variables(const std::filesystem::path& system_root, const Getenv& getenv) {
    const std::string name = "GSK_RENDERER";
    if (getenv(name).has_value()) return {};
    std::error_code ec;
    if (std::filesystem::exists(system_root / "sys/module/nvidia", ec)) return {};
    if (has_render_node(system_root / "dev/dri")) return {};
    return {{name, "cairo"}};
}

}  // namespace brivane::engine
