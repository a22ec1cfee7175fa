// Resource and technology types from script arguments.
#include <gtest/gtest.h>

#include "telephony/rm_engine.h"

namespace {

// "6" passes and "7" fails, which pins the upper end of the numbers; "trunk" shows that a
// lower-case name must match too.
TEST(RmParse, ResourceTypesByNumberOrName) {
  const struct {
    const char* text;
    bool ok;
    RESTYPE type;
  } cases[] = {{"2", true, RESTYPE_Media},  {"0", true, RESTYPE_Undefined}, {"6", true, RESTYPE_Conf},
               {"7", false, RESTYPE_Undefined}, {"Media", true, RESTYPE_Media}, {"trunk", true, RESTYPE_Trunk},
               {"Modem", false, RESTYPE_Undefined}, {"", false, RESTYPE_Undefined}};
  for (const auto& c : cases) {
    RESTYPE type = RESTYPE_Undefined;
    EXPECT_EQ(parse_restype(c.text, &type), c.ok) << c.text;
    // "0" succeeds with RESTYPE_Undefined, so only the return value tells a refusal from that
    // type; after a refusal 'type' is not checked.
    if (c.ok) {
      EXPECT_EQ(type, c.type) << c.text;
    }
  }
}

// The numbers have gaps: 2002 is accepted but its neighbour 2003 is refused, so a plain range
// check would not pass.
TEST(RmParse, TechnologyTypesByNumberOrName) {
  const struct {
    const char* text;
    bool ok;
    TECHTYPE tech;
  } cases[] = {{"2002", true, TECHTYPE_R4DxMedia}, {"0", true, TECHTYPE_Undefined},
               {"7007", true, TECHTYPE_OsrVR},     {"2003", false, TECHTYPE_Undefined},
               {"R4GcTrunk", true, TECHTYPE_R4GcTrunk}, {"Nothing", false, TECHTYPE_Undefined}};
  for (const auto& c : cases) {
    TECHTYPE tech = TECHTYPE_Undefined;
    EXPECT_EQ(parse_techtype(c.text, &tech), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(tech, c.tech) << c.text;
    }
  }
}

// Null and empty text must give false, as must a sign; a leading zero is fine.
TEST(RmParse, AllDigits) {
  const std::pair<const char16_t*, bool> cases[] = {
      {nullptr, false}, {u"", false}, {u"0123", true}, {u"12a", false}, {u"-1", false}};
  for (const auto& [text, want] : cases) EXPECT_EQ(is_all_digits(text), want);
}

}  // namespace
