// The menus service: native menu objects a page makes, reads and changes
// through handles (menus, submenus, command and check items, predefined
// entries, separators), and installs as the menu bar of the window "main".
#pragma once

#include <memory>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/platform.hpp"
#include "services/resources.hpp"
#include "services/service_call.hpp"

namespace brivane::services {

class Menus {
public:
    explicit Menus(platform::Backend& backend) : backend_(backend) {}
    // Event-loop thread.
    Answer command(std::string_view name, const nlohmann::json& args, const Caller& caller,
                   ResourceTable& table);

private:
    platform::Backend& backend_;
    // The menu now shown as the menu bar, when a page installed one; changes
    // to it are shown at once.
    std::weak_ptr<Resource> installed_;
};

}  // namespace brivane::services
