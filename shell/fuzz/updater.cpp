// What an update server sends: the first byte picks a manifest, a version or
// a signature over fixed bytes. Parsers answer with a value or an error text;
// a version equals itself; no signature made up here verifies.
#include <compare>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/product_values.hpp"
#include "updater/manifest.hpp"
#include "updater/minisign.hpp"
#include "updater/semver.hpp"

using namespace brivane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: {
            const auto outcome = updater::parse_manifest(text);
            if (outcome.kind == updater::ManifestOutcome::Kind::Valid && !outcome.manifest) std::abort();
            break;
        }
        case 1: {
            const auto version = updater::parse_semver(text);
            if (version && updater::compare(*version, *version) != std::strong_ordering::equal) std::abort();
            break;
        }
        default:
            if (updater::verify_minisign("the package", product::kUpdatePublicKey, text)) std::abort();
            break;
    }
    return 0;
}
