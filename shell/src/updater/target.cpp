/*
 * Fixes the operating system and processor when compiling, reads the package kind from the
 * settings at run time, and joins them into manifest keys.
 */
#include "updater/target.hpp"

#include "settings/settings.hpp"

namespace brivane::updater {

std::vector<std::string> Target::platform_keys() const {
    std::vector<std::string> keys;
    // With kind "nsis" the keys are "windows-x86_64-nsis", then "windows-x86_64"; without a kind
    // only the general one remains.
    if (package_kind) keys.push_back(os + "-" + arch + "-" + *package_kind);
    keys.push_back(os + "-" + arch);
    return keys;
}

Target this_build_target() {
    Target t;
#if defined(_WIN32)
    t.os = "windows";
#elif defined(__APPLE__)
    t.os = "darwin";
#elif defined(__linux__)
    t.os = "linux";
#else
    t.os = "unknown";
#endif
#if defined(__x86_64__) || defined(_M_X64)
    t.arch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    t.arch = "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
    t.arch = "i686";
#elif defined(__arm__)
    t.arch = "armv7";
#else
    t.arch = "unknown";
#endif
#if defined(_WIN32)
    if (!settings().package_kind.empty()) t.package_kind = settings().package_kind;
#endif
    return t;
}

}  // namespace brivane::updater
