#include <gtest/gtest.h>

#include <string>

#include "settings/package_stamp.hpp"
#include "settings/settings.hpp"

namespace brivane::package_stamp {
namespace {

using namespace std::string_literals;

// resize pads the value with zero bytes, or cuts one that is too long, so the block has its full
// length whatever the value.
std::string block_with(std::string value) {
    value.resize(kValueSize, '\0');
    return marker() + value;
}

// A stand-in program: code before and after the one block.
const std::string kHead = "MZ\x90\0code"s;
// The s suffix keeps the zero bytes: as a plain literal, "\0data tail" would end before its first
// letter.
std::string program_with(const std::string& block) { return kHead + block + "\0data tail"s; }

TEST(PackageStamp, TheBuildIsStampedNsisUntilPackaged) {
    EXPECT_EQ(marker().size(), kMarkerSize);
    EXPECT_EQ(stamped_kind(), "nsis");
    EXPECT_EQ(settings().package_kind, "nsis");
}

TEST(PackageStamp, ReadsOnlyAWellFormedBlockOfAKnownKind) {
    // A malformed block gives nullopt, not an error text. Zero bytes may follow the value, but
    // nothing else may.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {block_with("nsis"), "nsis"},
        {block_with("msi"), "msi"},
        {block_with("appimage"), "appimage"},
        {block_with(""), std::nullopt},                    // no kind
        {block_with("zip"), std::nullopt},                 // not a package kind
        {block_with("NSIS"), std::nullopt},                // kinds are lower case
        {block_with("msi\0x"s), std::nullopt},             // bytes after the value
        {block_with("msi").substr(0, kBlockSize - 1), std::nullopt},  // cut short
        {"X" + block_with("msi").substr(1), std::nullopt},            // not the marker
    };
    for (const auto& [block, kind] : cases) EXPECT_EQ(read_block(block), kind) << block;
}

TEST(PackageStamp, WritesTheKindInPlaceAndNothingElse) {
    const std::string before = program_with(block_with("nsis"));
    auto after = stamp(before, "msi");
    ASSERT_TRUE(after) << after.error();
    // The stamp overwrites bytes and inserts none, so what follows the block keeps its offset.
    ASSERT_EQ(after->size(), before.size());
    auto at = find_block(*after);
    ASSERT_TRUE(at) << at.error();
    EXPECT_EQ(*at, kHead.size());
    EXPECT_EQ(read_block(after->substr(*at, kBlockSize)), "msi");
    EXPECT_EQ(after->substr(0, *at), before.substr(0, *at));
    EXPECT_EQ(after->substr(*at + kBlockSize), before.substr(*at + kBlockSize));
    // And back: a longer kind leaves no trace of the shorter one.
    auto again = stamp(*after, "appimage");
    ASSERT_TRUE(again);
    EXPECT_EQ(read_block(again->substr(*at, kBlockSize)), "appimage");
    // Going from eight letters to four, the remaining "mage" has to be zeroed for the file to
    // equal the original byte for byte.
    EXPECT_EQ(stamp(*again, "nsis").value(), before);
}

TEST(PackageStamp, RefusesWhatItCannotStampSafely) {
    const std::string good = program_with(block_with("nsis"));
    // A file without a marker counts as unstamped, while a marker followed by an unreadable or
    // cut-off value counts as damaged. Two blocks are refused because it would be unclear which
    // one to write.
    const std::pair<std::string, std::string> cases[] = {
        {"MZ no block here"s, "no package-kind stamp"},
        {good + good, "more than one package-kind stamp"},
        {program_with(block_with("ns\x01s")), "damaged"},
        {"MZ"s + block_with("nsis").substr(0, kMarkerSize + 4), "damaged"},  // the file ends inside it
    };
    for (const auto& [program, message] : cases) {
        auto r = stamp(program, "msi");
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find(message), std::string::npos) << r.error();
    }
    // The program is good here, so the refusal is about the kind alone. Kinds must match exactly,
    // in lower case, and the empty kind cannot be used to clear a stamp.
    for (const char* kind : {"", "zip", "MSI", "nsis-and-more-than-sixteen"}) {
        auto r = stamp(good, kind);
        ASSERT_FALSE(r) << kind;
        EXPECT_NE(r.error().find("not a package kind"), std::string::npos) << r.error();
    }
}

}  // namespace
}  // namespace brivane::package_stamp
