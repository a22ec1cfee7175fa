// The voice object's generated type information against what it describes:
// every member answers GetIDsOfNames with its DISPID, the enumerations carry
// the device layer's values, and the error names are the object's.
#include "voice_board.h"

#include "com/typeinfo.h"
#include "comobject/cse.h"
#include "platform/text.h"
#include "velim/enum_names.h"

namespace voicetest {
namespace {

class TypeInfoCheck : public VoiceBoardTest {
 protected:
  const com::TypeLibrary* Library() {
    com::ComPtr<ITypeInfo> info;
    EXPECT_EQ(voice_->GetTypeInfo(0, 0, info.Put()), S_OK);
    if (!info) return nullptr;
    EXPECT_EQ(info->GetContainingTypeLib(lib_.Put(), nullptr), S_OK);
    return lib_ ? lib_->Library() : nullptr;
  }
  com::ComPtr<ITypeLib> lib_;
};

TEST_F(TypeInfoCheck, EveryMemberAnswersGetIDsOfNamesWithItsDispid) {
  const com::TypeLibrary* lib = Library();
  ASSERT_NE(lib, nullptr);
  const com::TypeInterface* iface = lib->FindInterface("IVoiceObj");
  ASSERT_NE(iface, nullptr);
  ASSERT_FALSE(iface->members.empty());
  for (const com::TypeMember& m : iface->members) {
    for (const std::string& spelling : {m.name, plat::Lower(m.name)}) {
      std::u16string name = plat::Utf8ToU16(spelling);
      LPOLESTR names[] = {name.data()};
      DISPID id = DISPID_UNKNOWN;
      EXPECT_EQ(voice_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << spelling;
      EXPECT_EQ(id, m.id) << spelling;
    }
  }
  std::u16string unknown = u"NoSuchMember";
  LPOLESTR names[] = {unknown.data()};
  DISPID id = 0;
  EXPECT_EQ(voice_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
}

TEST_F(TypeInfoCheck, EnumerationsCarryTheDeviceLayersValues) {
  const com::TypeLibrary* lib = Library();
  ASSERT_NE(lib, nullptr);
  struct Case {
    const char* name;
    const char* layerPrefix;
    const char* (*layerName)(int);
  } cases[] = {
      {"DEV_STATE", "DEVSTATE_", [](int v) { return DevStateToStr(static_cast<DEVSTATE>(v)); }},
      {"RES_TYPE", "RESTYPE_", [](int v) { return ResTypeToStr(static_cast<RESTYPE>(v)); }},
      {"TECH_TYPE", "TECHTYPE_", [](int v) { return TechTypeToStr(static_cast<TECHTYPE>(v)); }},
  };
  for (const Case& c : cases) {
    const com::TypeEnum* e = lib->FindEnum(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    for (const auto& [name, value] : e->values)
      EXPECT_EQ(std::string(c.layerPrefix) + name.substr(std::string(c.name).size() + 1), c.layerName(value)) << name;
  }
}

TEST_F(TypeInfoCheck, ErrorNamesAreTheObjectsAndOthersAreNumbered) {
  const com::TypeLibrary* lib = Library();
  ASSERT_NE(lib, nullptr);
  CseTable codes(lib->FindEnum("CSERR"));
  EXPECT_EQ(codes.CseName(20037), "CSE_TIMEOUT");
  EXPECT_EQ(codes.CseName(20099), "CSE_20099");
  // Every code the shared framework raises has a number of this object.
  for (int s = 0; s <= static_cast<int>(Cse::NoAsyncMethod); ++s)
    EXPECT_GT(codes.Code(static_cast<Cse>(s)), 20000) << CseSymbolName(static_cast<Cse>(s));
}

TEST_F(TypeInfoCheck, EveryProgIdNamesTheClass) {
  CLSID expected{};
  ASSERT_EQ(CLSIDFromProgID(u"Halvern.VoiceObj.9.2", &expected), S_OK);
  EXPECT_EQ(expected, CLSID_VoiceObj);
  for (const char16_t* progId : {u"Halvern.VoiceObj", u"Bastow.VoiceObj.8.3", u"Bastow.VoiceObj",
                                 u"Tarnwick.VoiceZent.8.2", u"Tarnwick.VoiceZent"}) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_VoiceObj);
  }
}

}  // namespace
}  // namespace voicetest
