// JSON text for replies. Never throws: text that is not valid UTF-8 (a window
// title, a name a page sent) is written with replacement characters.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace brivane::ipc {

std::string json_text(const nlohmann::json& value);
// The JSON string literal of `text`: the form of every rejection.
std::string json_text_string(std::string_view text);

}  // namespace brivane::ipc
