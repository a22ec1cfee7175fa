// The family column of the builtin table agrees with the names, the generic
// family members are registered for all six families, and a family that
// registered any of its own members has registered all of them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/builtins.h"
#include "telephony/rm_builtin.h"

namespace {

using kx::BuiltinFamily;

const char* const kGeneric[] = {
    "Use", "UseNoWait", "UseNext", "UnUse", "Close", "GetIndex", "GetTech", "GetTechIndex",
    "GetState", "GetBool", "GetInt", "GetString", "GetBin", "SetBool", "SetInt", "SetString",
    "SetBin", "Reset", "Abort", "ListenTo", "Unlisten", "Wait", "EnableAsync", "DisableAsync",
    "GetOwnerTask", "GetCount", "WaitStateChange", "UseNextTech"};

// Each family's name, by BuiltinFamily; the six resource families' names are
// also the prefixes of their builtins.
const char* const kFamilies[] = {"", "Trunk", "Media", "Fax", "Vr", "Tts", "Conf", "Route"};

struct Row {
  int number;
  std::string name;
  BuiltinFamily family;
};

bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// The resource builtins of the table; the hand-off builtins are the core's.
std::vector<Row> resource_rows() {
  std::vector<Row> rows;
  for (int n = 0; n < kBuiltinCount; ++n) {
    const kx::BuiltinSlot& slot = kx::kBuiltinSlots[n];
    if (slot.family != BuiltinFamily::None && !starts_with(slot.name, "TrunkS100"))
      rows.push_back({n, slot.name, slot.family});
  }
  return rows;
}

bool is_generic(const Row& r) {
  if (r.name == "OrvelUnUseAll") return true;
  if (r.family == BuiltinFamily::Route) return false;
  for (const char* g : kGeneric)
    if (r.name == kFamilies[static_cast<int>(r.family)] + std::string(g)) return true;
  return false;
}

class BuiltinTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (auto fn : {RegisterFamilyBuiltins, RegisterTrunkBuiltins, RegisterMediaBuiltins,
                    RegisterRouteBuiltins, RegisterConfBuiltins, RegisterFaxBuiltins,
                    RegisterTtsBuiltins, RegisterVrBuiltins})
      fn();
  }
};

TEST_F(BuiltinTable, GenericMembersAreRegisteredForEveryFamily) {
  int generic = 0;
  for (const Row& r : resource_rows()) {
    if (!is_generic(r)) continue;
    ++generic;
    EXPECT_NE(bi_handler(r.number), nullptr) << r.name;
  }
  EXPECT_EQ(generic, 6 * 28 - 2 + 1);  // Conf has no ListenTo/Unlisten; OrvelUnUseAll
}

TEST_F(BuiltinTable, AFamilyThatRegistersAnyOfItsOwnMembersRegistersAll) {
  std::map<BuiltinFamily, std::vector<std::pair<std::string, bool>>> own;
  for (const Row& r : resource_rows())
    if (!is_generic(r)) own[r.family].push_back({r.name, bi_handler(r.number) != nullptr});
  for (const auto& [family, members] : own) {
    std::set<std::string> missing;
    for (const auto& [name, registered] : members)
      if (!registered) missing.insert(name);
    for (const std::string& name : missing)
      ADD_FAILURE() << kFamilies[static_cast<int>(family)] << ": " << name << " missing";
  }
}

TEST(FamilyType, TableColumnAgreesWithTheNamePrefix) {
  const RESTYPE types[] = {RESTYPE_Undefined, RESTYPE_Trunk, RESTYPE_Media, RESTYPE_Fax,
                           RESTYPE_VR,        RESTYPE_TTS,   RESTYPE_Conf,  RESTYPE_Undefined};
  for (const kx::BuiltinSlot& slot : kx::kBuiltinSlots)
    EXPECT_EQ(family_type(slot.name), types[static_cast<int>(slot.family)]) << slot.name;
}

TEST(FamilyType, ComesFromTheNamePrefix) {
  const std::pair<const char*, RESTYPE> cases[] = {
      {"TrunkGetInt", RESTYPE_Trunk}, {"MediaWait", RESTYPE_Media},  {"FaxClose", RESTYPE_Fax},
      {"VrGetState", RESTYPE_VR},     {"TtsUnUse", RESTYPE_TTS},     {"ConfAbort", RESTYPE_Conf},
      {"OrvelUnUseAll", RESTYPE_Undefined}, {"Trunk", RESTYPE_Undefined},
      {"Mediator", RESTYPE_Undefined}};
  for (const auto& [name, type] : cases) EXPECT_EQ(family_type(name), type) << name;
}

}  // namespace
