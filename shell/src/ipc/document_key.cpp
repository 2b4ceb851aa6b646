/*
 * Makes the key text and compares it with what a call brings. The random bytes come straight from
 * the operating system, and a failed read is returned as an error, never replaced by a weaker
 * source.
 */
#include "ipc/document_key.hpp"

#include <array>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

namespace brivane::ipc {

Result<std::string> make_document_key() {
    std::array<unsigned char, 32> bytes{};
#ifdef _WIN32
    // The algorithm handle has to be null when the system-preferred generator is asked for by
    // flag.
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return fail("cannot read the system's random source");
#else
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop asks
    // for the rest until the array is full.
    while (filled < bytes.size()) {
        ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(std::string("cannot read the system's random source: ") +
                        std::strerror(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
#endif
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    key.reserve(bytes.size() * 2);
    // High half first: the byte 0xa7 gives index 10, then 7, and is written "a7".
    for (unsigned char b : bytes) {
        key += kHex[b >> 4];
        key += kHex[b & 0x0f];
    }
    return key;
}

bool same_key(std::string_view expected, std::string_view received) {
    if (expected.size() != received.size()) return false;
    unsigned char diff = 0;
    // Differences are gathered with OR and looked at only after the last character; leaving at the
    // first mismatch would let the timing tell how much of the key was right.
    for (std::size_t i = 0; i < expected.size(); ++i)
        diff = static_cast<unsigned char>(diff | (expected[i] ^ received[i]));
    return diff == 0;
}

}  // namespace brivane::ipc
