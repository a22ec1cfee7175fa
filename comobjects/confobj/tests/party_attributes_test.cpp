// A party's attribute text: only a capital L counts, and it is reported back
// as "L" or the empty text.
#include "parties/party_attributes.h"

#include <gtest/gtest.h>

namespace {

TEST(ConfPartyAttributes, OnlyACapitalLMakesAListenOnlyParty) {
  const struct {
    const char* text;
    bool listenOnly;
  } cases[] = {{"L", true}, {"", false}, {"l", false}, {"xLy", true}, {"talk", false}, {"LL", true}};
  for (const auto& c : cases) {
    const CONFPARTYPARAMS party = PartyDescription(TECHTYPE_R4AgTrunk, 2, c.text);
    EXPECT_EQ(party.bListenOnly, c.listenOnly) << c.text;
    EXPECT_STREQ(AttributesText(party), c.listenOnly ? "L" : "") << c.text;
  }
}

TEST(ConfPartyAttributes, TheDescriptionCarriesOnlyThePartyAndTheFlag) {
  const CONFPARTYPARAMS party = PartyDescription(TECHTYPE_R4DxMedia, 5, "L");
  EXPECT_EQ(party.eTechType, TECHTYPE_R4DxMedia);
  EXPECT_EQ(party.iTechIndex, 5);
  EXPECT_EQ(party.iAttrBits, 0);
  for (int reserved : party.iReserved) EXPECT_EQ(reserved, 0);
}

}  // namespace
