#include "ipc/command_table.hpp"

namespace brivane::ipc {

void CommandTable::add(std::string name, Handler handler) {
    handlers_.emplace(std::move(name), std::move(handler));
}

const Handler* CommandTable::find(std::string_view name) const {
    if (auto it = handlers_.find(name); it != handlers_.end()) return &it->second;
    const auto bar = name.find('|');
    if (bar == std::string_view::npos) return nullptr;
    auto it = handlers_.find(name.substr(0, bar + 1));
    return it == handlers_.end() ? nullptr : &it->second;
}

}  // namespace brivane::ipc
