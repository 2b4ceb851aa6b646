#include "services/app_info.hpp"

#include <nlohmann/json.hpp>

#include "util/json_text.hpp"

namespace brivane::services {

Answer app_info_command(std::string_view name, const AppInfo& info, const platform::Backend& backend) {
    if (name == "app|name") return json_text_string(info.name);
    if (name == "app|version") return json_text_string(info.version);
    if (name == "app|identifier") return json_text_string(info.identifier);
    if (name == "app|installer_kind")
        return info.installer_kind ? json_text_string(*info.installer_kind) : std::string("null");
    // The program runs the one window "main" and pages may not open others.
    if (name == "app|supports_multiple_windows") return std::string("false");
    if (name == "app|framework_version") {
        auto version = backend.framework_version();
        if (!version) return failure(version.error());
        return json_text_string(*version);
    }
    return std::nullopt;
}

}  // namespace brivane::services
