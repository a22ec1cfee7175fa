// Every resource builtin of the compiler's table has the same name and
// number in the engine, the generic family members are registered for all
// six families, and a family that registered any of its own members has
// registered all of them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/builtins.h"
#include "telephony/rm_builtin.h"

namespace {

struct Row {
  const char* name;
  int least, most, number;
};

const Row kRows[] = {
#include "builtin_rows.inc"
};

const char* const kFamilies[] = {"Trunk", "Media", "Fax", "Vr", "Tts", "Conf"};
const char* const kGeneric[] = {
    "Use", "UseNoWait", "UseNext", "UnUse", "Close", "GetIndex", "GetTech", "GetTechIndex",
    "GetState", "GetBool", "GetInt", "GetString", "GetBin", "SetBool", "SetInt", "SetString",
    "SetBin", "Reset", "Abort", "ListenTo", "Unlisten", "Wait", "EnableAsync", "DisableAsync",
    "GetOwnerTask", "GetCount", "WaitStateChange", "UseNextTech"};

bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// The family a resource builtin belongs to ("Route" for the routing and
// technology builtins); empty for other builtins.
std::string family_of(const std::string& name) {
  if (starts_with(name, "TrunkS100")) return "";  // the hand-off builtins are the core's
  if (starts_with(name, "Orvel") || starts_with(name, "GetInstalledTechnology")) return "Route";
  for (const char* f : kFamilies)
    if (starts_with(name, f) && name.size() > std::strlen(f) &&
        std::isupper(static_cast<unsigned char>(name[std::strlen(f)])))
      return f;
  return "";
}

bool is_generic(const std::string& name) {
  if (name == "OrvelUnUseAll") return true;
  const std::string fam = family_of(name);
  if (fam.empty() || fam == "Route") return false;
  for (const char* g : kGeneric)
    if (name == fam + g) return true;
  return false;
}

// The engine names of the resource builtins, by number (aliases skipped).
std::map<int, std::string> resource_rows() {
  std::map<int, std::string> rows;
  for (const Row& r : kRows)
    if (!family_of(r.name).empty()) rows.emplace(r.number, r.name);
  return rows;
}

class BuiltinTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(RegisterFamilyBuiltins());
    for (auto fn : {RegisterTrunkBuiltins, RegisterMediaBuiltins, RegisterRouteBuiltins,
                    RegisterConfBuiltins, RegisterFaxBuiltins, RegisterTtsBuiltins,
                    RegisterVrBuiltins})
      ASSERT_TRUE(fn());
  }
};

TEST_F(BuiltinTable, NamesAndNumbersMatchTheCompiler) {
  auto rows = resource_rows();
  ASSERT_GT(rows.size(), 250u);
  for (const auto& [number, name] : rows) EXPECT_STREQ(builtin_name(number), name.c_str()) << number;
}

TEST_F(BuiltinTable, GenericMembersAreRegisteredForEveryFamily) {
  int generic = 0;
  for (const auto& [number, name] : resource_rows()) {
    if (!is_generic(name)) continue;
    ++generic;
    EXPECT_NE(bi_handler(number), nullptr) << name;
  }
  EXPECT_EQ(generic, 6 * 28 - 2 + 1);  // Conf has no ListenTo/Unlisten; OrvelUnUseAll
}

TEST_F(BuiltinTable, AFamilyThatRegistersAnyOfItsOwnMembersRegistersAll) {
  std::map<std::string, std::vector<std::pair<std::string, bool>>> own;
  for (const auto& [number, name] : resource_rows())
    if (!is_generic(name)) own[family_of(name)].push_back({name, bi_handler(number) != nullptr});
  for (const auto& [family, members] : own) {
    std::set<std::string> missing;
    for (const auto& [name, registered] : members)
      if (!registered) missing.insert(name);
    for (const std::string& name : missing) ADD_FAILURE() << family << ": " << name << " missing";
  }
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
