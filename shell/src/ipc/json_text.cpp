/*
 * Writes compact JSON on one line, leaving non-ASCII text unescaped; the replace handler is what
 * keeps dump() from throwing on invalid UTF-8.
 */
#include "ipc/json_text.hpp"

#include <nlohmann/json.hpp>

namespace brivane::ipc {

std::string json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string json_text_string(std::string_view text) {
    return json_text(nlohmann::json(std::string(text)));
}

}  // namespace brivane::ipc
