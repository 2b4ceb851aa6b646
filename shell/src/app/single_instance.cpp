#include "app/single_instance.hpp"

namespace brivane {
namespace {

// Object names take any character but the backslash, which separates
// namespaces; control characters are kept out as well.
std::string clean(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out += (c == '\\' || byte < 0x20 || byte == 0x7F) ? '_' : c;
    }
    return out;
}

}  // namespace

std::string single_instance_lock_name(std::string_view identifier, std::string_view user_sid) {
    return "Local\\" + clean(identifier) + ".single-instance." + clean(user_sid);
}

std::string main_window_class(std::string_view identifier) { return clean(identifier) + ".main"; }

}  // namespace brivane
