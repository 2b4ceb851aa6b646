// Verification of minisign signatures (libsodium): the public key and the
// signature both arrive as the Base64 text of the files the minisign tool
// writes. Prehashed ("ED", BLAKE2b-512) and legacy ("Ed") signatures are
// accepted; the trusted comment is covered by the global signature.
//
// The check comes in two halves: the key, the signature file and its trusted
// comment need no package bytes, so what the comment says can be weighed
// before a package is fetched at all; the package itself is checked once it
// is in memory.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace brivane::updater {

// A signature made by the configured key whose trusted comment verified.
struct CheckedSignature {
    bool prehashed = true;  // "ED": over the BLAKE2b-512 hash of the package
    std::array<unsigned char, 32> public_key{};
    std::array<unsigned char, 64> signature{};
    std::string trusted_comment;  // covered by the global signature
};

// Decodes the public key and the signature, checks algorithm and key
// identifier, and verifies the global signature over the trusted comment.
Result<CheckedSignature> check_signature(std::string_view pubkey_base64, std::string_view signature_base64);

// Verifies the package bytes against a checked signature.
Result<void> verify_package(const CheckedSignature& signature, std::string_view data);

// Both halves; the verified trusted comment on success.
Result<std::string> verify_minisign(std::string_view data, std::string_view pubkey_base64,
                                    std::string_view signature_base64);

}  // namespace brivane::updater
