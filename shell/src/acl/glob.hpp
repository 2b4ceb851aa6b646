// Window-name patterns of the permission grants: "*" any run, "?" one
// character, "[...]" a class ("[!...]" negated, "a-z" ranges); everything
// else matches itself. The whole name must match.
#pragma once

#include <string_view>

namespace brivane::acl {

bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace brivane::acl
