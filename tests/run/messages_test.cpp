/*
 * Checks message lookup by number, including the fallback text that carries a number with no
 * entry.
 */
#include <gtest/gtest.h>

#include "run/messages.h"

namespace kelt {
namespace {

TEST(Messages, LookupFallsBackOutsideOneToNineteen) {
  EXPECT_STREQ(msg_text(0), "Quarle Text 0 not specified");
  EXPECT_STREQ(msg_text(20), "Quarle Text 20 not specified");
  EXPECT_STREQ(msg_text(-1), "Quarle Text -1 not specified");
  EXPECT_STREQ(err_text(20), "Structogramm generator error 20");
}

TEST(Messages, PlaceholderEntriesAreTheirOwnText) {
  // The fallback prints its number unpadded, so the 07 here shows an entry's own text.
  EXPECT_STREQ(msg_text(7), "Quarle Text 07 not specified");
  EXPECT_STREQ(msg_text(19), "Quarle Text 19 not specified");
  EXPECT_STREQ(err_text(16), "Program error not specified");
  EXPECT_STREQ(err_text(15), "Invalid parameter '%s'");
}

}  // namespace
}  // namespace kelt
