/*
 * Keeps the handlers in an ordered map whose transparent comparator lets find() search by
 * string_view without building a string.
 */
#include "ipc/command_table.hpp"

namespace brivane::ipc {

void CommandTable::add(std::string name, Handler handler) {
    handlers_.emplace(std::move(name), std::move(handler));
}

const Handler* CommandTable::find(std::string_view name) const {
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
}

}  // namespace brivane::ipc
