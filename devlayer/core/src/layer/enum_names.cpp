// Value-to-name functions and the name parsers of the layer's enumerations.
#include "velim/enum_names.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

// The text is the enumerator exactly as spelled, so renaming an enumerator also changes what the
// name functions return.
#define ROW(x) {#x, x}

namespace {

// Searched by bisection in NameOf, so a new row must go in at its place by value, not simply at
// the end. The same holds for the other tables here.
const EnumVal kDevSubStates[] = {
    ROW(DEVSUBSTATE_Undefined), ROW(DEVSUBSTATE_None),
    ROW(DEVSUBSTATE_R4AgTrunkCallingGoingOffHook), ROW(DEVSUBSTATE_R4AgTrunkCallingOpeningMedia),
    ROW(DEVSUBSTATE_R4AgTrunkCallingDialing), ROW(DEVSUBSTATE_R4AgTrunkOpeningGoingOnHook),
    ROW(DEVSUBSTATE_R4AgTrunkResettingGoingOnHook), ROW(DEVSUBSTATE_R4AgTrunkGlare),
    ROW(DEVSUBSTATE_DxxResettingDialing), ROW(DEVSUBSTATE_DxxCadenceTimerOn),
    ROW(DEVSUBSTATE_TrunkResettingMedia),
    ROW(DEVSUBSTATE_ConfMgrOpeningDevices), ROW(DEVSUBSTATE_ConfMgrListeningDevices),
    ROW(DEVSUBSTATE_ConfMgrUnlisteningDevices), ROW(DEVSUBSTATE_ConfMgrComplete),
    ROW(DEVSUBSTATE_ConfMgrClosingDevices),
    ROW(DEVSUBSTATE_R4GcTrunkFailPending), ROW(DEVSUBSTATE_R4GcWaitingDNIS),
    ROW(DEVSUBSTATE_R4GcInSetBilling), ROW(DEVSUBSTATE_R4GcInAcceptCall),
    ROW(DEVSUBSTATE_R4GcInMediaDialCPA), ROW(DEVSUBSTATE_R4GcCPAAbortingDisconnect),
    ROW(DEVSUBSTATE_R4GcCPAAbortingOnStatusEvent), ROW(DEVSUBSTATE_R4GcInWaitMakeCallEvent),
    ROW(DEVSUBSTATE_R4GcRemoteDisconnectWhileRinging),
    ROW(DEVSUBSTATE_R4GcRemoteDisconnectWhileAccepting),
    ROW(DEVSUBSTATE_R4GcProcessingIncomingCall), ROW(DEVSUBSTATE_R4GcExtensionInProgress),
    ROW(DEVSUBSTATE_R4GcInHoldCall), ROW(DEVSUBSTATE_R4GcInRetrieveCall),
    ROW(DEVSUBSTATE_R4GcConvenienceExtensionInProgress),
    ROW(DEVSUBSTATE_R4GcWaitingMakeCallPreDelay), ROW(DEVSUBSTATE_R4GcReqServiceInProgress),
    ROW(DEVSUBSTATE_R4GcWaitingTransferPreDelay),
    ROW(DEVSUBSTATE_R4HizConnectPending), ROW(DEVSUBSTATE_R4HizSetupPending),
    ROW(DEVSUBSTATE_R4SiSetLocalAudioRoute), ROW(DEVSUBSTATE_R4SiGetKeyEvent),
    ROW(DEVSUBSTATE_ScBusListenSlot), ROW(DEVSUBSTATE_R4SiGetLocalAudioRoute),
    ROW(DEVSUBSTATE_R4SiSetParm), ROW(DEVSUBSTATE_R4SiSendAlert), ROW(DEVSUBSTATE_R4SiSetVolume),
    ROW(DEVSUBSTATE_R4SiGetVolume), ROW(DEVSUBSTATE_R4SiSetSensitivity),
    ROW(DEVSUBSTATE_R4SiGetSensitivity), ROW(DEVSUBSTATE_R4SiGetKeyState),
    ROW(DEVSUBSTATE_R4SiSetIndicator), ROW(DEVSUBSTATE_R4SiGetIndicatorState),
    ROW(DEVSUBSTATE_R4SiDisplayClear), ROW(DEVSUBSTATE_R4SiSetDisplayActivePage),
    ROW(DEVSUBSTATE_R4SiSetDisplayText), ROW(DEVSUBSTATE_R4SiGetDisplayText),
    ROW(DEVSUBSTATE_R4SiSetCallTimer), ROW(DEVSUBSTATE_R4SiSetCallerId),
    ROW(DEVSUBSTATE_R4SiSetSoftKeyText), ROW(DEVSUBSTATE_R4SiGetSoftKeyText),
    ROW(DEVSUBSTATE_R4SiGetDisplayCursorPosCurrentRow), ROW(DEVSUBSTATE_R4SiGetIndicatorColor),
    ROW(DEVSUBSTATE_R4SiGetDisplayCursorPosCurrentCol),
};

const EnumVal kNotifyTypes[] = {
    ROW(NOTIFYTYPE_Undefined), ROW(NOTIFYTYPE_Tone), ROW(NOTIFYTYPE_Word),
    ROW(NOTIFYTYPE_RemoteDisconnect),
};

const EnumVal kDevCmds[] = {ROW(DEVCMD_Undefined), ROW(DEVCMD_UnListen)};

const EnumVal kMulticasts[] = {
    ROW(MULTICAST_Undefined), ROW(MULTICAST_Generic), ROW(MULTICAST_ResourceAvailable),
    ROW(MULTICAST_ResourceUnavailable),
};

// The vendor's call-control library numbers.
const EnumVal kCCLibs[] = {
    {"GC_ALL_LIB", 0},   {"GC_ICAPI_LIB", 1}, {"GC_ISDN_LIB", 2},       {"GC_ANAPI_LIB", 3},
    {"GC_PDKRT_LIB", 4}, {"GC_SS7_LIB", 5},   {"GC_DM3CC_LIB", 6},      {"GC_IPM_LIB", 7},
    {"GC_H3R_LIB", 8},   {"GC_CUSTOM1_LIB", 100}, {"GC_CUSTOM2_LIB", 101},
};

// A view of rows stored elsewhere. It owns nothing, and begin and end let it be used in
// range-based loops.
struct Rows {
  const EnumVal* first;
  size_t count;
  const EnumVal* begin() const { return first; }
  const EnumVal* end() const { return first + count; }
};

template <size_t N>
Rows RowsOf(const EnumVal (&a)[N]) {
  return {a, N};
}

// The run of EnumVals whose names start with "<type>_".
Rows EnumValsOf(const char* type) {
  const size_t len = strlen(type);
  auto hasType = [&](const EnumVal& r) {
    // The underscore keeps a type from matching a longer type name that merely starts with it.
    // Reading name[len] stays in bounds, because the comparison before it has matched len
    // characters.
    return strncmp(r.name, type, len) == 0 && r.name[len] == '_';
  };
  const EnumVal* end = EnumVals + EnumValsCount;
  // Takes the first unbroken run, so rows of one type that stand apart from it are not seen. A
  // type with no rows gives an empty view, and then NameOf reports every value as unknown.
  const EnumVal* first = std::find_if(EnumVals, end, hasType);
  const EnumVal* last = std::find_if_not(first, end, hasType);
  return {first, static_cast<size_t>(last - first)};
}

// Shared by all the name functions: a returned unknown name lasts only until the next unknown
// value is formatted. Callers that need two names at once must copy the first.
char g_unknown[64];

// Rows are ascending by value; the first row of a value wins.
const char* NameOf(Rows rows, int32_t v, const char* type) {
  // Finds the first row not below v, which may belong to a larger value, hence the equality test.
  // In kCCLibs 9 lands on the row of 100, so the result is "CCLIB_Unknown9".
  const EnumVal* it = std::lower_bound(rows.begin(), rows.end(), v,
                                       [](const EnumVal& r, int32_t x) { return r.value < x; });
  if (it != rows.end() && it->value == v) return it->name;
  snprintf(g_unknown, sizeof g_unknown, "%s_Unknown%d", type, static_cast<int>(v));
  return g_unknown;
}

// Expands to the whole body of a name function. The static lets each function search EnumVals for
// its run once, on its first call.
#define ENUMVALS_NAME(type, v)                  \
  do {                                          \
    static const Rows rows = EnumValsOf(type);  \
    return NameOf(rows, v, type);               \
  } while (0)

// Compares without the type prefix and without regard to case, so "trunk" matches RESTYPE_Trunk.
// The scan is linear because the rows are ordered by value, not by name. Text that matches nothing
// gives 0.
int32_t ShortNameToValue(Rows rows, const char* text) {
  for (const EnumVal& r : rows)
    if (strcasecmp(StripPrefix(r.name), text) == 0) return r.value;
  return 0;
}

}  // namespace

const char* ResTypeToStr(RESTYPE v) { ENUMVALS_NAME("RESTYPE", v); }
const char* TechTypeToStr(TECHTYPE v) { ENUMVALS_NAME("TECHTYPE", v); }
const char* RegIdToStr(REGID v) { ENUMVALS_NAME("REGID", v); }
const char* RegTypeToStr(REGTYPE v) { ENUMVALS_NAME("REGTYPE", v); }
const char* DevStateToStr(DEVSTATE v) { ENUMVALS_NAME("DEVSTATE", v); }
const char* CommandToStr(COMMAND v) { ENUMVALS_NAME("COMMAND", v); }
const char* ToneTypeToStr(TONETYPE v) { ENUMVALS_NAME("TONETYPE", v); }
const char* CodingToStr(CODING v) { ENUMVALS_NAME("CODING", v); }
const char* FileTypeToStr(FILETYPE v) { ENUMVALS_NAME("FILETYPE", v); }
const char* ListenTypeToStr(LISTENTYPE v) { ENUMVALS_NAME("LISTENTYPE", v); }
const char* ListenBusTypeToStr(LISTENBUSTYPE v) { ENUMVALS_NAME("LISTENBUSTYPE", v); }
const char* SpVrResultTypeToStr(SPVRRESULTTYPE v) { ENUMVALS_NAME("SPVRRESULTTYPE", v); }
const char* DataTypeToStr(DATATYPE v) { ENUMVALS_NAME("DATATYPE", v); }
const char* UnitsToStr(UNITS v) { ENUMVALS_NAME("UNITS", v); }

// These types have their own tables above instead of a run in EnumVals, so their rows are passed
// directly.
const char* DevSubStateToStr(DEVSUBSTATE v) { return NameOf(RowsOf(kDevSubStates), v, "DEVSUBSTATE"); }
const char* NotifyTypeToStr(NOTIFYTYPE v) { return NameOf(RowsOf(kNotifyTypes), v, "NOTIFYTYPE"); }
const char* DevCmdToStr(DEVCMD v) { return NameOf(RowsOf(kDevCmds), v, "DEVCMD"); }
const char* MulticastToStr(MULTICAST v) { return NameOf(RowsOf(kMulticasts), v, "MULTICAST"); }
const char* CCLibToStr(int v) { return NameOf(RowsOf(kCCLibs), v, "CCLIB"); }

// Cuts at the first underscore only: "CODING_GSM_610" becomes "GSM_610". A name without one comes
// back whole. The result points into the argument and lives as long as it does.
const char* StripPrefix(const char* name) {
  const char* us = strchr(name, '_');
  return us ? us + 1 : name;
}

RESTYPE StrToResType(const char* text) {
  static const Rows rows = EnumValsOf("RESTYPE");
  return static_cast<RESTYPE>(ShortNameToValue(rows, text));
}

TECHTYPE StrToTechType(const char* text) {
  static const Rows rows = EnumValsOf("TECHTYPE");
  return static_cast<TECHTYPE>(ShortNameToValue(rows, text));
}

// Expects the full name, such as "GC_ISDN_LIB", in either case. Failure is -1 here because 0 is
// the value of GC_ALL_LIB.
int StrToCCLib(const char* text) {
  for (const EnumVal& r : kCCLibs)
    if (strcasecmp(r.name, text) == 0) return r.value;
  return -1;
}

// Appends the whole text or nothing, and gives no sign when it is left out. The test keeps one
// byte spare beyond the terminator: "abc" plus "de" needs 6 bytes and is joined only when size is
// at least 7.
char* SafeStrcat(char* buf, size_t size, const char* text) {
  if (strlen(buf) + strlen(text) + 1 < size) strcat(buf, text);
  return buf;
}
