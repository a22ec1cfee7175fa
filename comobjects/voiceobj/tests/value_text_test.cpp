// The voice object's pure pieces: binary values as hexadecimal text and the
// runs of technologies among a resource type's indexes.
#include "comobject/hex_text.h"
#include "params/technology_runs.h"

#include <gtest/gtest.h>

namespace {

TEST(HexText, PairsBecomeBytesAndBytesBecomeUpperCasePairs) {
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(BytesFromHex("0aFf", &bytes));
  EXPECT_EQ(bytes, (std::vector<unsigned char>{0x0A, 0xFF}));
  EXPECT_EQ(HexFromBytes(bytes.data(), bytes.size()), "0AFF");
  const unsigned char three[] = {0x00, 0x7F, 0x80};
  EXPECT_EQ(HexFromBytes(three, 3), "007F80");
  for (const char* bad : {"ABC", "0g", "g0", " 1", "0x"}) {
    EXPECT_FALSE(BytesFromHex(bad, &bytes)) << bad;
    EXPECT_TRUE(bytes.empty()) << bad;
  }
}

TEST(TechnologyRuns, ATechnologyThatDoesNotStandTogetherCountsTwice) {
  constexpr TECHTYPE A = TECHTYPE_R4AgTrunk, B = TECHTYPE_R4GcTrunk;
  EXPECT_EQ(TechnologyRuns({A, A, B, A}), (std::vector<TECHTYPE>{A, B, A}));
  EXPECT_EQ(TechnologyRuns({}), std::vector<TECHTYPE>{});
  EXPECT_EQ(TechnologyRuns({B}), std::vector<TECHTYPE>{B});
}

}  // namespace
