// UTF-8 (the core's text) to and from UTF-16 (the Win32 API's).
#pragma once

#include <string>
#include <string_view>

namespace brivane::win {

std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

}  // namespace brivane::win
