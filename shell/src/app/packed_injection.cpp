/*
 * Reads the two packed pages in turn and joins them, stopping at the first one missing.
 */
#include "app/packed_injection.hpp"

#include "app/injection.hpp"

namespace brivane {
namespace {

Result<std::string> read_page(const pages::AssetTable& pages, std::string_view key) {
    auto bytes = pages.read(key);
    if (!bytes) return fail("packaged page missing: " + std::string(key));
    return std::move(*bytes);
}

}  // namespace

Result<std::string> packed_injection_script(const pages::AssetTable& pages) {
    auto css = read_page(pages, "/desktop.css");
    // The failed result is returned as it is, so its error still names the missing key.
    if (!css) return css;
    auto bridge = read_page(pages, "/desktop.js");
    if (!bridge) return bridge;
    return compose_injection_script(*css, *bridge);
}

}  // namespace brivane
