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

Builtins::Builtins(platform::Backend& backend, BuiltinConfig config)
    : state_(std::make_unique<State>(backend, std::move(config))) {}

Builtins::~Builtins() = default;

Answer Builtins::command(std::string_view name, const nlohmann::json& args, const Caller& caller) {
    State& s = *state_;
    std::shared_ptr<ResourceTable> table = s.tables.for_caller(caller);
    Answer result = app_info_command(name, s.config.app, s.backend);
    if (!result) result = s.events.command(name, args, caller);
    if (!result) result = paths_command(name, args, s.config.dirs);
    if (!result) result = images_command(name, args, *table, s.config.dirs);
    if (!result) result = resources_command(name, args, *table);
    if (!result) result = webviews_command(name, args, caller, s.backend);
    if (!result) result = s.menus.command(name, args, caller, *table);
    if (!result) result = tray_command(name, args);
    return result;
}

std::shared_ptr<ResourceTable> Builtins::resources(const Caller& caller) {
    return state_->tables.for_caller(caller);
}

const UpdateHooks& Builtins::updates() const { return state_->config.updates; }

}  // namespace brivane::services
