/*
 * Checks that document keys are 64 lower-case hex digits that differ from call to call, and that
 * comparing keys accepts only an identical text.
 */
#include <gtest/gtest.h>

#include <set>

#include "ipc/document_key.hpp"

namespace brivane::ipc {
namespace {

TEST(RunKey, IsFreshHexFromTheSystemsRandomSource) {
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        auto key = make_document_key();
        ASSERT_TRUE(key) << key.error();
        EXPECT_EQ(key->size(), 64u);
        EXPECT_EQ(key->find_first_not_of("0123456789abcdef"), std::string::npos);
        seen.insert(*key);
    }
    // The set folds duplicates, so eight entries mean that all eight keys differed.
    EXPECT_EQ(seen.size(), 8u);
}

TEST(RunKey, ComparisonIsWholeAndExact) {
    EXPECT_TRUE(same_key("abc", "abc"));
    EXPECT_FALSE(same_key("abc", "abd"));
    EXPECT_FALSE(same_key("abc", "ab"));
    EXPECT_FALSE(same_key("abc", "abcd"));
    EXPECT_FALSE(same_key("abc", ""));
    EXPECT_FALSE(same_key("abc", "ABC"));
}

}  // namespace
}  // namespace brivane::ipc
