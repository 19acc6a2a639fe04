/*
 * Checks that the key g gives position 1, counting from 1.
 */
#include <gtest/gtest.h>

#include "shell/dispatch.h"

namespace gravbox {
namespace {

TEST(CommandPosition, PlaceholderBuilds) { EXPECT_EQ(commandPosition(Key::character('g')), 1); }

}  // namespace
}  // namespace gravbox
