/*
 * Assembles the built-in services around one backend and one configuration and passes the command
 * table to each in turn. Their shared state sits in one heap object, which keeps the events, menus
 * and image types out of the header.
 */
#include "services/builtins.hpp"

#include <nlohmann/json.hpp>

#include "services/events.hpp"
#include "services/images.hpp"
#include "services/menus.hpp"
#include "services/tray.hpp"
#include "services/webviews.hpp"

namespace brivane::services {

struct Builtins::State {
    State(platform::Backend& b, BuiltinConfig c)
        : backend(b), config(std::move(c)), events(b), menus(b) {}
    platform::Backend& backend;
    const BuiltinConfig config;
    ResourceTables tables;
    Events events;
    Menus menus;
};

// The configuration is moved in and stays const afterwards.
Builtins::Builtins(platform::Backend& backend, BuiltinConfig config)
    : state_(std::make_unique<State>(backend, std::move(config))) {}

// Defined here because unique_ptr can delete State only where the type is complete.
Builtins::~Builtins() = default;

void Builtins::add_commands(const AddCommand& add) {
    State& s = *state_;
    add_app_info_commands(add, s.config.app, s.backend);
    s.events.add_commands(add);
    add_paths_commands(add, s.config.dirs);
    add_images_commands(add, s.config.dirs);
    add_resources_commands(add);
    add_webviews_commands(add, s.backend);
    s.menus.add_commands(add);
    add_tray_commands(add);
    add_updates_commands(add, s.config.updates);
}

std::shared_ptr<ResourceTable> Builtins::resources(const Caller& caller) {
    return state_->tables.for_caller(caller);
}

const UpdateHooks& Builtins::updates() const { return state_->config.updates; }

}  // namespace brivane::services
