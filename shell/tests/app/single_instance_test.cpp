/*
 * Pins the names built from the application id and the user's SID: the lock name differs per
 * person, and characters such as a backslash or newline become underscores, leaving the one after
 * Local as the only backslash.
 */
#include <gtest/gtest.h>

#include "app/single_instance.hpp"

namespace brivane {
namespace {

TEST(SingleInstance, OneLockPerPersonInTheSessionNamespace) {
    const std::string sid = "S-1-5-21-1004336348-1177238915-682003330-1001";
    EXPECT_EQ(single_instance_lock_name("ai.brivane.desktop", sid),
              "Local\\ai.brivane.desktop.single-instance." + sid);
    EXPECT_NE(single_instance_lock_name("ai.brivane.desktop", sid),
              single_instance_lock_name("ai.brivane.desktop", "S-1-5-21-1-2-3-1002"));
    // Nothing a name holds can reach another namespace.
    EXPECT_EQ(single_instance_lock_name("a\\Global\\b", "S\\1\n"),
              "Local\\a_Global_b.single-instance.S_1_");
    EXPECT_EQ(main_window_class("ai.brivane.desktop"), "ai.brivane.desktop.main");
}

}  // namespace
}  // namespace brivane
