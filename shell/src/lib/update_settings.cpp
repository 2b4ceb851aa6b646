/*
 * Checks the endpoints in order and stops at the first that does not parse or whose scheme is not
 * https; an empty list passes.
 */
#include "lib/update_settings.hpp"

#include "util/url.hpp"

namespace brivane {

Result<void> validate_update_settings(const UpdaterSettings& updater) {
    for (const auto& endpoint : updater.endpoints) {
        const auto parts = url::parse(endpoint);
        if (!parts) return fail("the updater endpoint is not a valid URL: " + endpoint);
        if (parts->scheme != "https") {
            return fail("The configured updater endpoint must use a secure protocol like `https`.");
        }
    }
    return {};
}

}  // namespace brivane
