// The voice object's generated type information: every member answers
// GetIDsOfNames with the dispatch id published for it, the enumerations
// carry the device layer's values, and the error names are the object's.
#include "voice_board.h"

#include "com/typeinfo.h"
#include "comobject/cse.h"
#include "platform/text.h"
#include "velim/enum_names.h"

namespace voicetest {
namespace {

// Gives the tests a way from the voice object made in SetUp to the type library that describes it,
// so that they can check the library's enumerations directly.
class TypeInfoCheck : public VoiceBoardTest {
 protected:
  // Goes from voice_ to its type info and from there to the containing library. The checks are
  // EXPECT because GoogleTest's fatal ASSERT needs a function returning void. A failed step
  // therefore shows up as a null result, and callers assert on that before using the pointer.
  const com::TypeLibrary* Library() {
    com::ComPtr<ITypeInfo> info;
    EXPECT_EQ(voice_->GetTypeInfo(0, 0, info.Put()), S_OK);
    if (!info) return nullptr;
    EXPECT_EQ(info->GetContainingTypeLib(lib_.Put(), nullptr), S_OK);
    return lib_ ? lib_->Library() : nullptr;
  }
  // Keeps the library referenced after Library() returns. The local type info is released there,
  // and the raw pointer handed to the test counts no reference of its own.
  com::ComPtr<ITypeLib> lib_;
};

// The dispatch ids scripts were compiled against: a member whose id moved
// would call another member in every compiled script.
TEST_F(TypeInfoCheck, EveryMemberAnswersGetIDsOfNamesWithItsPublishedDispid) {
  // The ids have gaps (8 is followed by 10, 93 by 152), so each one is written out and none can be
  // derived from its position. A new member needs its own row here to be covered.
  const struct {
    const char* name;
    DISPID id;
  } published[] = {
      {"ANI", 1}, {"AsyncMode", 2}, {"AutoAssignMedia", 3}, {"AutoRouteMedia", 4}, {"CallerName", 5},
      {"ControlVersion", 6}, {"DNIS", 7}, {"ElapsedSecs", 8}, {"ErrorNumber", 10}, {"ErrorPopup", 11},
      {"Gender", 12}, {"Language", 16}, {"Log", 17}, {"MediaState", 19}, {"MediaStateName", 20},
      {"MediaTechnology", 21}, {"NrDigits", 22}, {"AbortMedia", 27}, {"AbortTrunk", 28}, {"AnswerCall", 29},
      {"CTMediaHandOff", 30}, {"CTMediaRetrieveGroup", 31}, {"CTMediaReturnGroup", 32},
      {"CTMediaWaitForGroupReturn", 33}, {"ClearDigits", 34}, {"DisconnectCall", 35}, {"GetDigits", 36},
      {"GetFirstChannelNumber", 37}, {"GetInstalledChannels", 38}, {"GetInstalledTechnologyChannels", 39},
      {"LogWrite", 48}, {"MakeCall", 49}, {"MediaListenTo", 50}, {"MediaListenToTrunk", 51}, {"MediaUnListen", 52},
      {"PlayDate", 53}, {"PlayDigits", 54}, {"PlayDualTone", 55}, {"PlayDualToneCadence", 56}, {"PlayError", 57},
      {"PlayFile", 58}, {"PlayIPFPrompt", 59}, {"PlayInteger", 60}, {"PlayMoney", 61}, {"PlayOrdinal", 62},
      {"PlaySingleTone", 63}, {"PlaySingleToneCadence", 64}, {"PlayString", 65}, {"PlayTime", 66}, {"PlayValue", 67},
      {"RecordFile", 68}, {"RejectCall", 69}, {"TrunkBlock", 78}, {"TrunkListenTo", 79}, {"TrunkListenToMedia", 80},
      {"TrunkUnBlock", 81}, {"TrunkUnListen", 82}, {"WaitAsync", 83}, {"WaitForHangup", 84},
      {"WaitForIncomingCall", 85}, {"EnableAsyncComplete", 86}, {"EnableDigitDetected", 87}, {"EnableTone", 88},
      {"DigitBuffer", 89}, {"WaitForTrunkStateChange", 90}, {"ResetTrunk", 91}, {"ResetMedia", 92},
      {"WaitForMediaStateChange", 93}, {"GetMediaCount", 152}, {"GetTrunkState", 156}, {"GetTrunkStateName", 157},
      {"SoundFileTypeToString", 162}, {"TrunkTransfer", 163}, {"TrunkBlindTransfer", 164}, {"DisableAsync", 173},
      {"EnableAsync", 174}, {"GetMediaState", 176}, {"GetMediaStateName", 177}, {"GetTrunkCount", 179},
      {"MediaReset", 183}, {"TrunkReset", 184}, {"SetLogLevel", 185}, {"GetLogLevel", 186}, {"IsANIAvailable", 191},
      {"IsANISupported", 192}, {"IsDNISAvailable", 193}, {"IsDNISSupported", 194}, {"CTMediaHandOffWithTag", 195},
      {"TriggerHangup", 196}, {"SaveLogFile", 197}, {"EnableAsyncCompleteEvent", 206},
      {"DisableAsyncCompleteEvent", 207}, {"PlayTone", 215}, {"SetCallerID", 216},
      {"GetInstalledTechnologyTypesCount", 217}, {"GetInstalledTechnologyTypes", 218}, {"ResIndexToTechIndex", 219},
      {"ResTypeToTechType", 220}, {"TechIndexToResIndex", 221}, {"TechTypeToResType", 222}, {"TrunkHold", 223},
      {"TrunkHoldRetrieve", 224}, {"TrunkTransferBlindSupported", 225}, {"TrunkTransferSupervisedSupported", 226},
      {"TrunkTransferConsultativeSupported", 227}, {"TrunkTransferBlind", 228}, {"TrunkTransferSupervised", 229},
      {"TrunkTransferConsultative", 230}, {"PlayList", 232}, {"PlayListClear", 233}, {"PlayListModeOff", 234},
      {"PlayListModeOn", 235},
  };
  for (const auto& m : published) {
    // Automation names ignore case, so each member is asked for twice: "ANI" and "ani" must both
    // give 1.
    for (const std::string& spelling : {std::string(m.name), plat::Lower(m.name)}) {
      // LPOLESTR points to writable characters, so the call gets a local UTF-16 copy, which stays
      // alive until the checks for this spelling are done.
      std::u16string name = plat::Utf8ToU16(spelling);
      LPOLESTR names[] = {name.data()};
      // Set again for each spelling, so an id left over from the previous call cannot satisfy the
      // comparison when this call stores nothing.
      DISPID id = DISPID_UNKNOWN;
      EXPECT_EQ(voice_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << spelling;
      EXPECT_EQ(id, m.id) << spelling;
    }
  }
  // A name outside the table has to be refused with the standard error code; the id is not looked
  // at afterwards.
  std::u16string unknown = u"NoSuchMember";
  LPOLESTR names[] = {unknown.data()};
  DISPID id = 0;
  EXPECT_EQ(voice_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
}

// Compares names, not numbers: each value of a library enumeration is passed to the device layer's
// own naming function, and both names must agree once their prefixes are matched. A value that
// shifted on one side only would come back under another name.
TEST_F(TypeInfoCheck, EnumerationsCarryTheDeviceLayersValues) {
  const com::TypeLibrary* lib = Library();
  ASSERT_NE(lib, nullptr);
  struct Case {
    const char* name;
    const char* layerPrefix;
    // The three layer functions take different enum types. Lambdas without captures convert to
    // this one pointer type and do the cast from int themselves.
    const char* (*layerName)(int);
  } cases[] = {
      {"DEV_STATE", "DEVSTATE_", [](int v) { return DevStateToStr(static_cast<DEVSTATE>(v)); }},
      {"RES_TYPE", "RESTYPE_", [](int v) { return ResTypeToStr(static_cast<RESTYPE>(v)); }},
      {"TECH_TYPE", "TECHTYPE_", [](int v) { return TechTypeToStr(static_cast<TECHTYPE>(v)); }},
  };
  for (const Case& c : cases) {
    const com::TypeEnum* e = lib->FindEnum(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    // For DEV_STATE_Connected, the 9 characters of "DEV_STATE" and the underscore are cut off,
    // leaving "Connected". With the layer's prefix this becomes "DEVSTATE_Connected", which
    // DevStateToStr must return for the same value. Each enumerator therefore has to begin with
    // its enumeration's name and an underscore.
    for (const auto& [name, value] : e->values)
      EXPECT_EQ(std::string(c.layerPrefix) + name.substr(std::string(c.name).size() + 1), c.layerName(value)) << name;
  }
}

// A code listed in CSERR gets its symbolic name, while an unlisted one gets its number after
// "CSE_", as 20099 does. The loop then casts every integer from 0 to Cse::NoAsyncMethod, so an
// enumerator added after that one would not be covered until the bound is moved.
TEST_F(TypeInfoCheck, ErrorNamesAreTheObjectsAndOthersAreNumbered) {
  const com::TypeLibrary* lib = Library();
  ASSERT_NE(lib, nullptr);
  // The table is built from the library's own CSERR enumeration, so the names checked below are
  // the ones the type library publishes.
  CseTable codes(lib->FindEnum("CSERR"));
  EXPECT_EQ(codes.CseName(20037), "CSE_TIMEOUT");
  EXPECT_EQ(codes.CseName(20099), "CSE_20099");
  // Every code the shared framework raises has a number of this object.
  for (int s = 0; s <= static_cast<int>(Cse::NoAsyncMethod); ++s)
    EXPECT_GT(codes.Code(static_cast<Cse>(s)), 20000) << CseSymbolName(static_cast<Cse>(s));
}

// The current versioned ProgID is checked first against the class id constant; the
// version-independent and older names must then lead to the same class.
TEST_F(TypeInfoCheck, EveryProgIdNamesTheClass) {
  CLSID expected{};
  ASSERT_EQ(CLSIDFromProgID(u"Halvern.VoiceObj.9.2", &expected), S_OK);
  EXPECT_EQ(expected, CLSID_VoiceObj);
  for (const char16_t* progId : {u"Halvern.VoiceObj", u"Bastow.VoiceObj.8.3", u"Bastow.VoiceObj",
                                 u"Tarnwick.VoiceZent.8.2", u"Tarnwick.VoiceZent"}) {
    // Cleared on each pass, so the class id found for the previous ProgID cannot pass for this
    // one.
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_VoiceObj);
  }
}

}  // namespace
}  // namespace voicetest
