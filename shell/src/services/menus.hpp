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
    // Enters every "menu|..." command; they run on the event-loop thread and
    // use this object, which outlives the command table.
    void add_commands(const AddCommand& add);

private:
    // Shows the installed menu bar again after a change to it.
    Result<std::string> reinstall();

    platform::Backend& backend_;
    // The menu now shown as the menu bar, when a page installed one; changes
    // to it are shown at once.
    std::weak_ptr<Resource> installed_;
};

}  // namespace brivane::services
