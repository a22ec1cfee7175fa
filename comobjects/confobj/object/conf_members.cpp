// The conference object's own members: the conference on the resource and
// its parties. A party is any resource that an object or task of this
// process has open, named by resource type and index.
#include "conf_object.h"

#include "parties/party_attributes.h"
#include "parties/party_lookup.h"

#include "platform/text.h"
#include "velim/confdev.h"
#include "velim/devmgr.h"
#include "velim/enum_names.h"

#include <string>

namespace {

using Kind = CObjectFramework::MemberKind;

// A format for CheckState, which supplies one argument, the name of the current state. Each of
// these texts must keep exactly one %s.
constexpr const char* kNotIdleText =
    "The conferencing device is not idle.  The conference may already have been created.  Current state: %s";
constexpr const char* kNoConfText =
    "The conferencing device is not ready.  The conference may not exist.  Current state: %s";
constexpr const char* kNotCreatedText =
    "The conferencing device is not ready.  The conference may not yet have been created.  Current state: %s";

std::string AnsiText(BSTR text) { return plat::U16ToAnsi(com::BstrView(text)); }

// Which of GetPartyCount's answers a member returns.
enum PartyCountAnswer { kPartyCount, kMaxTalkers, kMaxMonitors };

}  // namespace

// Passes only on an exact match with the wanted state; any other state sets InvalidState with its
// name filled into the text.
bool CConfObj::CheckState(DEVSTATE state, const char* text) {
  // Read once, so the state named in the error is the one that was compared, even if the device
  // moves on meanwhile.
  const DEVSTATE now = m_pDev->GetState();
  if (now == state) return true;
  Errors().Set(Cse::InvalidState, text, DevStateToStr(now));
  return false;
}

// Common path of the members that change the conference. The checks run in order and stop at the
// first failure, so start is called only on an assigned object that is not busy and is in the
// needed state. A start that returns false is not waited for.
template <class Start>
void CConfObj::Command(DEVSTATE needed, const char* stateText, Start&& start) {
  if (!CheckAssigned() || !CheckNotAsyncBusy() || !CheckState(needed, stateText)) return;
  if (start()) WaitStateChangeOrAsync();
}

// Turns a resource type and index, as callers name a party, into the technology type and index
// that the conference device works with. The lookup is static, so it does not depend on this
// object's own device.
bool CConfObj::PartyTech(long resType, long resIndex, TECHTYPE* tech, int* techIndex) {
  return CDevMgr::ResToTech(static_cast<RESTYPE>(resType), static_cast<int>(resIndex), tech, techIndex);
}

HRESULT CConfObj::CreateConf(LONG iMaxTalkListen, LONG iMaxListenOnly) {
  return Member("CreateConf", Kind::Method, [&] {
    Trace().Method("CreateConf", {{"iMaxTalkListen", static_cast<long>(iMaxTalkListen)},
                                  {"iMaxListenOnly", static_cast<long>(iMaxListenOnly)}});
    // The only command here that needs the idle state; the others that go through Command need
    // DEVSTATE_ConfReady.
    Command(DEVSTATE_Idle, kNotIdleText, [&] { return Conf()->CreateConf(iMaxTalkListen, iMaxListenOnly); });
    Trace().Result("CreateConf");
  });
}

HRESULT CConfObj::DestroyConf() {
  return Member("DestroyConf", Kind::Method, [&] {
    Trace().Method("DestroyConf");
    Command(DEVSTATE_ConfReady, kNoConfText, [&] { return Conf()->DestroyConf(); });
    Trace().Result("DestroyConf");
  });
}

HRESULT CConfObj::AddParty(LONG iResIndex, VARIANT ResourceType, VARIANT szAttributes) {
  return Member("AddParty", Kind::Method, [&] {
    // An omitted resource type means a trunk: AddParty with iResIndex 3 and nothing else adds
    // trunk 3 with an empty attribute text.
    long resType = RESTYPE_Trunk;
    std::u16string attributes;
    if (!CheckOptionalIntArg(ResourceType, RESTYPE_Trunk, &resType) ||
        !CheckOptionalStringArg(szAttributes, u"", &attributes))
      return;
    const std::string text = plat::U16ToAnsi(attributes);
    Trace().Method("AddParty",
                   {{"iResIndex", static_cast<long>(iResIndex)}, {"ResourceType", resType}, {"szAttributes", text}});
    // The party is looked up inside the start function, so an unassigned, busy or unready object
    // is reported before a bad resource index.
    Command(DEVSTATE_ConfReady, kNotCreatedText, [&] {
      TECHTYPE tech = TECHTYPE_Undefined;
      int techIndex = -1;
      // The order around && matters: PartyTech fills tech and techIndex before PartyDescription
      // reads them, and a failed lookup never reaches the conference.
      return PartyTech(resType, iResIndex, &tech, &techIndex) &&
             Conf()->AddParty(PartyDescription(tech, techIndex, text));
    });
    Trace().Result("AddParty");
  });
}

HRESULT CConfObj::RemoveParty(LONG iResIndex, VARIANT ResourceType) {
  return Member("RemoveParty", Kind::Method, [&] {
    long resType = RESTYPE_Trunk;
    if (!CheckOptionalIntArg(ResourceType, RESTYPE_Trunk, &resType)) return;
    Trace().Method("RemoveParty", {{"iResIndex", static_cast<long>(iResIndex)}, {"ResourceType", resType}});
    // A party is removed by its technology type and index alone, so the attributes it was added
    // with are not needed.
    Command(DEVSTATE_ConfReady, kNoConfText, [&] {
      TECHTYPE tech = TECHTYPE_Undefined;
      int techIndex = -1;
      return PartyTech(resType, iResIndex, &tech, &techIndex) && Conf()->RemoveParty(tech, techIndex);
    });
    Trace().Result("RemoveParty");
  });
}

HRESULT CConfObj::RemoveAllParties() {
  return Member("RemoveAllParties", Kind::Method, [&] {
    Trace().Method("RemoveAllParties");
    Command(DEVSTATE_ConfReady, kNoConfText, [&] { return Conf()->RemoveAllParties(); });
    Trace().Result("RemoveAllParties");
  });
}

// The device checks the state itself; the change is waited for in either mode.
HRESULT CConfObj::SetPartyParams(LONG iChannelNumber, RES_TYPE ResourceType, BSTR szAttributes) {
  return Member("SetPartyParams", Kind::Method, [&] {
    const std::string text = AnsiText(szAttributes);
    Trace().Method("SetPartyParams", {{"iChannelNumber", static_cast<long>(iChannelNumber)},
                                      {"ResourceType", static_cast<long>(ResourceType)},
                                      {"szAttributes", text}});
    // Only the assignment is checked here; neither the busy check nor the state check of Command
    // applies.
    if (!CheckAssigned()) return;
    TECHTYPE tech = TECHTYPE_Undefined;
    int techIndex = -1;
    if (!PartyTech(ResourceType, iChannelNumber, &tech, &techIndex)) return;
    // A refused change returns before the wait, which would otherwise have nothing to wait for.
    if (!Conf()->SetPartyParams(PartyDescription(tech, techIndex, text))) return;
    bool timedOut = false;
    Waits().WaitStateChange(Signals(), 0, &timedOut);
    Trace().Result("SetPartyParams");
  });
}

// The result is cleared first, so each failing path leaves a null BSTR.
HRESULT CConfObj::GetPartyParams(LONG iPartyIndex, BSTR* result) {
  *result = nullptr;
  return Member("GetPartyParams", Kind::Method, [&] {
    Trace().Method("GetPartyParams", {{"iPartyIndex", static_cast<long>(iPartyIndex)}});
    if (!CheckAssigned()) return;
    CONFPARTYPARAMS party{};
    if (!Conf()->GetPartyParams(iPartyIndex, &party)) return;
    const char* text = AttributesText(party);
    *result = com::BstrFromUtf8(text);
    // A null string at this point counts as a failed allocation, and is reported so that it is not
    // taken for an empty answer.
    if (!*result) {
      Errors().Set(Cse::OutOfMemory, "DoGetPartyParams");
      return;
    }
    Trace().Result("GetPartyParams", text);
  });
}

// One device call yields three numbers, and which picks the one to return. It indexes a
// three-element array, so it must be a PartyCountAnswer value. On failure the caller's result is
// left as it was.
HRESULT CConfObj::CountMember(const char* name, int which, LONG* result) {
  return Member(name, Kind::Method, [&] {
    Trace().Method(name);
    if (!CheckAssigned()) return;
    // The enum values double as array positions: if the device answers 3, 8 and 20, GetMaxTalkers
    // returns answers[1], which is 8.
    int answers[3] = {0, 0, 0};
    if (!Conf()->GetPartyCount(&answers[kPartyCount], &answers[kMaxTalkers], &answers[kMaxMonitors])) return;
    *result = answers[which];
    Trace().Result(name, static_cast<long>(*result));
  });
}

HRESULT CConfObj::GetPartyCount(LONG* result) { return CountMember("GetPartyCount", kPartyCount, result); }

HRESULT CConfObj::GetMaxTalkers(LONG* result) { return CountMember("GetMaxTalkers", kMaxTalkers, result); }

HRESULT CConfObj::GetMaxMonitors(LONG* result) { return CountMember("GetMaxMonitors", kMaxMonitors, result); }

HRESULT CConfObj::GetPartyIndex(RES_TYPE PartyResType, LONG PartyResIndex, LONG* result) {
  return Member("GetPartyIndex", Kind::Method, [&] {
    Trace().Method("GetPartyIndex", {{"PartyResType", static_cast<long>(PartyResType)},
                                     {"PartyResIndex", static_cast<long>(PartyResIndex)}});
    if (!CheckAssigned()) return;
    // Stays negative when no party matches, which separates "not found" from a lookup that failed.
    int index = -1;
    // A failed lookup returns without adding an error here; only a completed search without a
    // match reaches the message below.
    if (!FindPartyIndex(*Conf(), static_cast<RESTYPE>(PartyResType), PartyResIndex, &index)) return;
    if (index < 0) {
      // The index is cast to int because a variadic call does no conversion of its own and %d
      // expects exactly that type.
      Errors().Set(Cse::InvalidArg, "The %s%d was not found in the confernce.",
                   StripPrefix(ResTypeToStr(static_cast<RESTYPE>(PartyResType))), static_cast<int>(PartyResIndex));
      return;
    }
    *result = index;
    Trace().Result("GetPartyIndex", static_cast<long>(index));
  });
}

// Serves both members below: a single lookup gives the party's resource type and index, and
// wantType chooses which is returned. The result is written only when the lookup succeeds.
HRESULT CConfObj::PartyResourceMember(const char* name, LONG iPartyIndex, bool wantType, LONG* result) {
  return Member(name, Kind::Method, [&] {
    Trace().Method(name, {{"iPartyIndex", static_cast<long>(iPartyIndex)}});
    if (!CheckAssigned()) return;
    RESTYPE res = RESTYPE_Undefined;
    int resIndex = -1;
    if (!PartyResource(*Conf(), iPartyIndex, &res, &resIndex)) return;
    *result = wantType ? static_cast<LONG>(res) : resIndex;
    Trace().Result(name, static_cast<long>(*result));
  });
}

HRESULT CConfObj::ConfGetPartyResType(LONG iPartyIndex, RES_TYPE* result) {
  *result = RES_TYPE_Undefined;
  // PartyResourceMember writes a LONG, so the type is received here and cast to RES_TYPE
  // afterwards.
  LONG value = 0;
  const HRESULT hr = PartyResourceMember("ConfGetPartyResType", iPartyIndex, true, &value);
  *result = static_cast<RES_TYPE>(value);
  return hr;
}

HRESULT CConfObj::ConfGetPartyResIndex(LONG iPartyIndex, LONG* result) {
  // The index is already a LONG, so the caller's pointer is passed straight through and keeps its
  // old value on failure.
  return PartyResourceMember("ConfGetPartyResIndex", iPartyIndex, false, result);
}
