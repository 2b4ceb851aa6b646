/*
 * Verifies a minisign signature in two stages, so a bad key or signature text can be refused
 * before the package bytes are needed. check_signature unwraps both Base64 files, parses their
 * lines, matches algorithm and key id, and verifies the signature over the trusted comment. The
 * CheckedSignature it returns carries what verify_package needs to test the data itself; until
 * that second call succeeds, nothing is known about the package. verify_minisign runs both in that
 * order.
 */
#include "updater/minisign.hpp"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace brivane::updater {
namespace {

constexpr char kInvalidEncoding[] = "Invalid encoding in minisign data";
constexpr size_t kKeyIdSize = 8;

// sodium_init returns 1 when the library was already initialised, so only a negative result is a
// failure. The outcome is kept for the life of the process: a failed start is not retried.
bool sodium_ready() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = sodium_init() >= 0; });
    return ok;
}

// Standard alphabet, padding required, no stray trailing bits, nothing else.
Result<std::vector<unsigned char>> decode_base64(std::string_view text, const char* what) {
    // Four characters give at most three bytes; the spare three keep the buffer non-empty. 56
    // characters reserve 45 bytes, and the resize below trims them to the 42 decoded.
    std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
    size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, the decoder stops at the first foreign character and still reports
    // success. Comparing that pointer with the end of the text is what rejects trailing matter
    // such as a newline.
    if (text.empty() || text.size() % 4 != 0 ||
        sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return fail(std::string("invalid Base64 in the ") + what);
    out.resize(length);
    return out;
}

// The lead byte sets how many continuation bytes follow and the smallest code point that may use
// that length.
bool valid_utf8(const std::vector<unsigned char>& s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = s[i];
        size_t extra = 0;
        std::uint32_t cp = 0, min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1Fu, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0Fu, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07u, min = 0x10000;
        } else {
            return false;
        }
        // The sequence needs extra + 1 bytes: a three-byte lead with two bytes left (2 <= 2) is
        // cut off.
        if (s.size() - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3Fu);
        }
        // Refuses overlong forms, values past the Unicode range and surrogates. C1 81 decodes to
        // 0x41, below the two-byte minimum 0x80, so it fails.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// The Base64 setting or manifest field, decoded to the text of a minisign file.
Result<std::string> decode_file(std::string_view base64, const char* what) {
    auto bytes = decode_base64(base64, what);
    if (!bytes) return Error{bytes.error()};
    if (!valid_utf8(*bytes))
        return fail(std::string("The ") + what + " `" + std::string(base64) +
                    "` does not decode to text: it must be the Base64 encoding of the whole file "
                    "the minisign tool writes (for a signature, the .minisig file's content)");
    return std::string(bytes->begin(), bytes->end());
}

// Accepts LF and CRLF endings. A final newline adds no empty line, but blank lines in between are
// kept, so they shift the fixed line positions the parsers rely on.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

bool is_comment(const std::string& line, std::string_view prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
}

// The exact size check is what lets the parsers copy fields at fixed offsets without bounds checks
// of their own.
Result<std::vector<unsigned char>> decode_line(const std::string& line, size_t size) {
    auto bytes = decode_base64(line, "minisign data");
    if (!bytes || bytes->size() != size) return fail(kInvalidEncoding);
    return bytes;
}

// Fields in the order they are packed in the key line: 2 + 8 + 32 = 42 bytes.
struct PublicKey {
    std::array<unsigned char, 2> algorithm{};
    std::array<unsigned char, kKeyIdSize> key_id{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

struct Signature {
    std::array<unsigned char, 2> algorithm{};
    std::array<unsigned char, kKeyIdSize> key_id{};
    // Made over the package, or over its hash when the algorithm is "ED".
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    std::string trusted_comment;
    // Made over the bytes of `signature` followed by the trusted comment.
    std::array<unsigned char, crypto_sign_BYTES> global_signature{};
};

// Lines after the second are ignored. The algorithm is copied unjudged; check_signature decides on
// it.
Result<PublicKey> parse_public_key(const std::string& text) {
    auto lines = lines_of(text);
    if (lines.size() < 2 || !is_comment(lines[0], "untrusted comment:")) return fail(kInvalidEncoding);
    auto bin = decode_line(lines[1], 2 + kKeyIdSize + crypto_sign_PUBLICKEYBYTES);
    if (!bin) return Error{bin.error()};
    PublicKey k;
    std::memcpy(k.algorithm.data(), bin->data(), 2);
    std::memcpy(k.key_id.data(), bin->data() + 2, kKeyIdSize);
    std::memcpy(k.key.data(), bin->data() + 2 + kKeyIdSize, k.key.size());
    return k;
}

// Expects four lines in fixed order: untrusted comment, 74 bytes (2 + 8 + 64), trusted comment, 64
// bytes. The prefix's trailing space is required and is not part of the stored comment, which must
// match the signed bytes exactly.
Result<Signature> parse_signature(const std::string& text) {
    static constexpr std::string_view kTrusted = "trusted comment: ";
    auto lines = lines_of(text);
    if (lines.size() < 4 || !is_comment(lines[0], "untrusted comment:") || !is_comment(lines[2], kTrusted))
        return fail(kInvalidEncoding);
    auto bin = decode_line(lines[1], 2 + kKeyIdSize + crypto_sign_BYTES);
    if (!bin) return Error{bin.error()};
    auto global = decode_line(lines[3], crypto_sign_BYTES);
    if (!global) return Error{global.error()};
    Signature s;
    std::memcpy(s.algorithm.data(), bin->data(), 2);
    std::memcpy(s.key_id.data(), bin->data() + 2, kKeyIdSize);
    std::memcpy(s.signature.data(), bin->data() + 2 + kKeyIdSize, s.signature.size());
    s.trusted_comment = lines[2].substr(kTrusted.size());
    std::memcpy(s.global_signature.data(), global->data(), s.global_signature.size());
    return s;
}

// Case matters, since "Ed" and "ED" select different schemes; `name` must have at least two
// characters.
bool is_algorithm(const std::array<unsigned char, 2>& a, const char* name) {
    return a[0] == static_cast<unsigned char>(name[0]) && a[1] == static_cast<unsigned char>(name[1]);
}

}  // namespace

Result<CheckedSignature> check_signature(std::string_view pubkey_base64, std::string_view signature_base64) {
    if (!sodium_ready()) return fail("the signature library could not be initialised");
    auto key_text = decode_file(pubkey_base64, "public key");
    if (!key_text) return Error{key_text.error()};
    auto key = parse_public_key(*key_text);
    if (!key) return Error{key.error()};
    auto sig_text = decode_file(signature_base64, "signature");
    if (!sig_text) return Error{sig_text.error()};
    auto sig = parse_signature(*sig_text);
    if (!sig) return Error{sig.error()};

    // The signature's algorithm alone picks the scheme; a key may carry either spelling.
    const bool prehashed = is_algorithm(sig->algorithm, "ED");
    if ((!prehashed && !is_algorithm(sig->algorithm, "Ed")) ||
        !(is_algorithm(key->algorithm, "Ed") || is_algorithm(key->algorithm, "ED")))
        return fail("This signature algorithm is not supported by this implementation");
    // The id is only a label, compared first to give a clearer error; the proof is the
    // verification below.
    if (sig->key_id != key->key_id)
        return fail("The signature was created with a different key than the one provided");

    // The signed message is the 64 signature bytes and then the comment, with no separator, so a
    // 20-character comment makes 84 bytes. This ties the comment to this one signature.
    std::vector<unsigned char> global(sig->signature.begin(), sig->signature.end());
    global.insert(global.end(), sig->trusted_comment.begin(), sig->trusted_comment.end());
    if (crypto_sign_verify_detached(sig->global_signature.data(), global.data(), global.size(),
                                    key->key.data()) != 0)
        return fail("The signature verification failed");

    CheckedSignature checked;
    checked.prehashed = prehashed;
    checked.public_key = key->key;
    checked.signature = sig->signature;
    checked.trusted_comment = std::move(sig->trusted_comment);
    return checked;
}

Result<void> verify_package(const CheckedSignature& signature, std::string_view data) {
    if (!sodium_ready()) return fail("the signature library could not be initialised");
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    int rc = 0;
    if (signature.prehashed) {
        // The digest length is an input to BLAKE2b, so a shorter buffer would give a different
        // hash, not a prefix, and valid signatures would fail.
        std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
        crypto_generichash(hash.data(), hash.size(), bytes, data.size(), nullptr, 0);
        rc = crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(),
                                         signature.public_key.data());
    } else {
        rc = crypto_sign_verify_detached(signature.signature.data(), bytes, data.size(), signature.public_key.data());
    }
    if (rc != 0) return fail("The signature verification failed");
    return {};
}

// The trusted comment is handed out only after both the comment and the package have verified.
Result<std::string> verify_minisign(std::string_view data, std::string_view pubkey_base64,
                                    std::string_view signature_base64) {
    auto checked = check_signature(pubkey_base64, signature_base64);
    if (!checked) return Error{checked.error()};
    if (auto ok = verify_package(*checked, data); !ok) return Error{ok.error()};
    return std::move(checked->trusted_comment);
}

}  // namespace brivane::updater
