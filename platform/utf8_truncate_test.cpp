/*
 * Runs a table of texts, byte limits and expected results through TruncateUtf8.
 */
#include "platform/utf8_truncate.h"

#include <gtest/gtest.h>

TEST(TruncateUtf8, CutsOnlyBetweenCharacters) {
  // A two-byte and a three-byte character, never split.
  const std::string ue = "\xC3\xBC", euro = "\xE2\x82\xAC";
  struct Case {
    std::string text;
    std::size_t max;
    std::string expected;
  };
  // For the euro sign at limit 2, bytes 2 and 1 both continue a sequence, so the cut steps back to
  // 0.
  const Case cases[] = {
      {"Beta window", 250, "Beta window"},
      {"Beta window", 4, "Beta"},
      {"Z" + ue + "ber", 2, "Z"},
      {"Z" + ue + "ber", 3, "Z" + ue},
      {euro + "5", 2, ""},
      {euro + "5", 3, euro},
      {"abc", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TruncateUtf8(c.text, c.max), c.expected) << c.text << " to " << c.max;
  }
}
