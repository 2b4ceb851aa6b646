// One running program per person: the first start holds a named lock, a
// second start finds it taken, hands over to the first window and ends with
// code 0. These are the names both starts must agree on.
#pragma once

#include <string>
#include <string_view>

namespace brivane {

// The name of the lock (a Windows mutex) for one person: in the session's own
// namespace, made of the program's identifier and the person's account
// identifier (their SID). Characters the object namespace reserves become "_".
std::string single_instance_lock_name(std::string_view identifier, std::string_view user_sid);

// The window class of the main window, by which a second start finds the
// first one.
std::string main_window_class(std::string_view identifier);

}  // namespace brivane
