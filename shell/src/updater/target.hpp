// The platform an update check speaks for: operating system, processor and
// the kind of package the program was shipped in. A value handed to the
// update service, so tests can speak for any platform.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brivane::updater {

struct Target {
    std::string os;    // "windows", "linux", ...
    std::string arch;  // "x86_64", "aarch64", ...
    std::optional<std::string> package_kind;  // "nsis", "msi", "deb", ...; none when unknown

    // As it goes into endpoint addresses: the kind, or "unknown".
    std::string bundle_type() const { return package_kind ? *package_kind : "unknown"; }
    // Manifest platform keys to try, most specific first.
    std::vector<std::string> platform_keys() const;
};

// What this build really is. The package kind comes from the settings on
// Windows, where the packaging step records it; other builds are not shipped
// in an installer package of their own and report none.
Target this_build_target();

}  // namespace brivane::updater
