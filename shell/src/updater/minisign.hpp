// Verification of minisign signatures (libsodium): the public key and the
// signature both arrive as the Base64 text of the files the minisign tool
// writes. Prehashed ("ED", BLAKE2b-512) and legacy ("Ed") signatures are
// accepted; the trusted comment is covered by the global signature.
#pragma once

#include <string_view>

#include "util/result.hpp"

namespace brivane::updater {

Result<void> verify_minisign(std::string_view data, std::string_view pubkey_base64,
                             std::string_view signature_base64);

}  // namespace brivane::updater
