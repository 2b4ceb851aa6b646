/*
 * Checks verify_minisign against signatures made by the test support code, first intact and then
 * with one part changed at a time. A signature travels as the Base64 of a whole .minisig text,
 * whose second and fourth lines are Base64 themselves. The helpers therefore take the text apart,
 * change one piece and encode it again, so that the other parts stay valid and the error can be
 * traced to that piece.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include "support.hpp"
#include "updater/minisign.hpp"

namespace brivane::updater {
namespace {

using namespace test;

// Only text that ends in a newline is returned, so an unfinished last line is dropped. For a text
// whose final line is terminated, join(lines(text)) gives the same text back.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0, nl = 0;
    while ((nl = text.find('\n', start)) != std::string::npos) {
        out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

std::string join(const std::vector<std::string>& l) {
    std::string out;
    for (const auto& line : l) out += line + "\n";
    return out;
}

std::string unbase64(const std::string& text) {
    // Decoded data is never longer than its Base64, so a buffer of the input's size is enough; it
    // is cut to the real length afterwards.
    std::string out(text.size(), '\0');
    size_t n = 0;
    sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr, &n,
                      nullptr, sodium_base64_VARIANT_ORIGINAL);
    out.resize(n);
    return out;
}

// Rewrites one Base64 line of a .minisig text through `edit` on its bytes.
std::string edit_line(const std::string& sig, size_t index, void (*edit)(std::string&)) {
    auto l = lines(sig);
    std::string bytes = unbase64(l[index]);
    edit(bytes);
    l[index] = base64(bytes);
    // The second encoding wraps the whole text, which is the form verify expects.
    return base64(join(l));
}

// The package is written once and shared by the tests, so they must leave the file alone; data()
// returns a copy that a test may change.
class Minisign : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        package_ = fresh_dir("minisign") / "package.exe";
        std::string bytes = "MZ";
        // A fixed pattern of values from 0 to 250 gives the same package of 100002 bytes on each
        // run. The largest product, 99999 * 7919, still fits in a 32-bit int.
        for (int i = 0; i < 100000; ++i) bytes += static_cast<char>(i * 7919 % 251);
        write_file(package_, bytes);
    }
    static fs::path package_;
    std::string data() const { return read_file(package_); }
    Result<std::string> verify(const std::string& sig) const {
        return verify_minisign(data(), dev_pubkey_base64(), sig);
    }
};
fs::path Minisign::package_;

// The prehashed form signs a hash of the file and the legacy form the file's bytes; both must be
// accepted.
TEST_F(Minisign, AcceptsPrehashedAndLegacySignaturesOfTheTool) {
    auto prehashed = verify(sign(package_));
    ASSERT_TRUE(prehashed.ok()) << prehashed.error();
    EXPECT_EQ(*prehashed, "timestamp:1797343849\tfile:package");  // the comment, for the release check
    auto legacy = verify(sign(package_, {.legacy = true}));
    EXPECT_TRUE(legacy.ok()) << legacy.error();
}

TEST_F(Minisign, RefusesEveryTamperedPart) {
    const std::string text = minisign_text(package_, {.trusted_comment = "timestamp:1 file:package.exe"});
    const std::string good = base64(text);
    const std::string kFailed = "The signature verification failed";

    // Flipping a single bit in the middle is enough to break the signature.
    std::string package = data();
    package[package.size() / 2] ^= 0x01;
    EXPECT_EQ(verify_minisign(package, dev_pubkey_base64(), good).error(), kFailed);

    // Bytes 0 and 1 are the algorithm and 2 to 9 the key id, so byte 20 lies in the file
    // signature.
    EXPECT_EQ(verify(edit_line(text, 1, [](std::string& b) { b[20] ^= 0x01; })).error(), kFailed);
    // The global signature covers the file signature and the trusted comment. Damaging it, or
    // swapping the comment as below, must fail although the package and its own signature still
    // match.
    EXPECT_EQ(verify(edit_line(text, 3, [](std::string& b) { b[5] ^= 0x40; })).error(), kFailed);
    auto l = lines(text);
    l[2] = "trusted comment: timestamp:1 file:other.exe";
    EXPECT_EQ(verify(base64(join(l))).error(), kFailed);

    // An unknown algorithm and a foreign key id have their own messages, distinct from a failed
    // verification. Byte 4 is part of the key id.
    EXPECT_EQ(verify(edit_line(text, 1, [](std::string& b) { b[1] = 'X'; })).error(),
              "This signature algorithm is not supported by this implementation");
    EXPECT_EQ(verify(edit_line(text, 1, [](std::string& b) { b[4] ^= 0x01; })).error(),
              "The signature was created with a different key than the one provided");
    EXPECT_EQ(verify(sign(package_, {.key = other_key()})).error(),
              "The signature was created with a different key than the one provided");
}

// The layers are checked from outside in: strict Base64, then readable text, then the four-line
// layout. Each has its own message.
TEST_F(Minisign, RefusesWhatIsNotTheBase64OfASignatureFile) {
    const std::string text = minisign_text(package_);
    const std::string good = base64(text);
    struct Case {
        std::string sig;
        std::string message;  // prefix
    };
    // Base64 is taken strictly: a missing tail, a trailing newline and an empty string are all
    // refused. In the row with "comment: x" only the trusted comment's prefix is wrong, and that
    // already spoils the layout.
    const Case cases[] = {
        {text, "invalid Base64 in the signature"},  // the file's text instead of its Base64
        {good.substr(0, good.size() - 3), "invalid Base64 in the signature"},
        {good + "\n", "invalid Base64 in the signature"},
        {base64("\xff\xfe not text"), "The signature `" + base64("\xff\xfe not text") + "` does not decode to text"},
        {base64("hello\n"), "Invalid encoding in minisign data"},
        {base64(join({lines(text)[0], lines(text)[1], "comment: x", lines(text)[3]})), "Invalid encoding in minisign data"},
        {"", "invalid Base64 in the signature"},
    };
    for (const auto& c : cases) {
        auto got = verify(c.sig);
        ASSERT_FALSE(got.ok()) << c.sig;
        EXPECT_EQ(got.error().rfind(c.message, 0), 0u) << got.error();
    }
    EXPECT_EQ(verify_minisign(data(), "not base64!", good).error(), "invalid Base64 in the public key");
    // The key goes through the same layers. This one decodes, but its second line holds only two
    // bytes, too few for a key.
    EXPECT_EQ(verify_minisign(data(), base64("untrusted comment: k\nRWQ=\n"), good).error(),
              "Invalid encoding in minisign data");
}

}  // namespace
}  // namespace brivane::updater
