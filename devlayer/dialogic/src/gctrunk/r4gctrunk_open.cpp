// CR4GcTrunk: what an open reads and prepares: the open string, the profile
// settings, the make-call block, the library start and IP manual mode.
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>
#include <vector>

#include "gcinternal.h"
#include "r4gctrunk.h"
#include "sharedboard.h"
#include "velim/devmgr.h"
#include "velim/profile.h"

namespace {

struct LibraryRow {
  int id;
  const char* name;
};
// The id is the number the profile gives; the name is what gc_Start receives.
constexpr LibraryRow kLibraries[] = {
    {0, "GC_ALL_LIB"},   {1, "GC_ICAPI_LIB"}, {2, "GC_ISDN_LIB"},  {3, "GC_ANAPI_LIB"}, {4, "GC_PDKRT_LIB"},
    {5, "GC_SS7_LIB"},   {6, "GC_DM3CC_LIB"}, {7, "GC_IPM_LIB"},   {8, "GC_H3R_LIB"},
};
// The library that takes the IP start data.
constexpr int kIpLibrary = 8;

}  // namespace

// Builds the open string and derives the kind of line. Device "dtiB1T1" with protocol "ISDN" gives
// ":N_dtiB1T1:P_ISDN"; SS7 puts ":L_SS7" in front. The kind is set even when the string turns out
// too long.
bool CR4GcTrunk::FormatOpenString(const char* device, const char* protocol, char* out, int size, int* kind) {
  if (!*protocol) return GCERR(), Err_(9, "Protocol name not specified in Profile");
  if (!strcasecmp(protocol, "ISDN"))
    *kind = kIsdn;
  else if (!strcasecmp(protocol, "SS7"))
    *kind = kSs7;
  else if (!strcasecmp(protocol, "DM3"))
    *kind = kDm3;
  else
    *kind = strcasestr(device, "iptB") ? kIp : kOther;
  const char* prefix = *kind == kSs7 ? ":L_SS7" : "";
  // The 6 is for ":N_" and ":P_"; the example has 7 + 4 + 6 = 17 characters. The ending zero is
  // not counted, so a length equal to size is already too long.
  const int length = static_cast<int>(std::strlen(prefix) + std::strlen(device) + std::strlen(protocol) + 6);
  if (length >= size)
    return GCERR(), Err_(10, "'%s:N_%s:P_%s' is too long (%d bytes), max length is %d characters", prefix, device,
                         protocol, length, size - 1);
  std::snprintf(out, size, "%s:N_%s:P_%s", prefix, device, protocol);
  return true;
}

// Each name is read twice: first without a buffer to learn its length, then into the member once
// it is known to fit. This sets m_kind, which InitMakeCallBlock needs.
bool CR4GcTrunk::BuildOpenString() {
  int needed = 0;
  if (!GetDevStr(REGID_DialogicDevName, nullptr, 0, &needed)) return false;
  if (needed > kGcNameSize)
    return GCERR(), Err(7, "DevName in Profile is %d bytes long, must be less than %d bytes", needed, kGcNameSize);
  if (!GetDevStr(REGID_DialogicDevName, m_devName, kGcNameSize, &needed)) return false;
  if (!GetDevStr(REGID_Protocol, nullptr, 0, &needed)) return false;
  if (needed > kGcNameSize)
    return GCERR(), Err(8, "Protocol name in Profile is %d bytes long, must be less than %d bytes", needed,
                        kGcNameSize);
  if (!GetDevStr(REGID_Protocol, m_protocol, kGcNameSize, &needed)) return false;
  if (!m_protocol[0]) return GCERR(), Err(9, "Protocol name not specified in Profile");
  // On failure the open string is emptied, so that one from an earlier open does not linger.
  return FormatOpenString(m_devName, m_protocol, m_openString, kGcNameSize, &m_kind) || (m_openString[0] = 0, false);
}

// Must run after BuildOpenString, because the last step chooses the make-call block by m_kind. A
// failed read returns at once, leaving the settings already read in place.
bool CR4GcTrunk::ReadOpenProfile() {
  if (!GetDevBool(REGID_R4GcAttachSupported, &m_attachSupported) || !GetDevBool(REGID_ResetSupported, &m_resetSupported) ||
      !GetDevBool(REGID_R4GcUseDxDialCPA, &m_useDxDialCPA))
    return false;
  m_libCpaUntouched = false;
  if (!m_useDxDialCPA) {
    bool exists = false;
    if (!CDevMgr::IdExistsTech(TECHTYPE_R4GcTrunk, GetTechIndex(), REGID_R4GcUseDxDialCPA, &exists)) return false;
    // True only when UseDxDialCPA is off because the profile has no such entry; an explicit false
    // leaves this false.
    m_libCpaUntouched = !exists;
  }
  const std::pair<REGID, bool*> bools[] = {
      {REGID_NeedMediaForDial, &m_needDial},           {REGID_NeedMediaForCPA, &m_needCPA},
      {REGID_NeedMediaForIncomingCall, &m_needIncoming}, {REGID_NeedMediaForRemoteDisconnect, &m_needRemoteDisconnect},
      {REGID_UseMakeCallBlock, &m_useMakeCallBlock},    {REGID_R4GcStartLibraries, &m_startLibraries},
      {REGID_R4GcUseGcListen, &m_useGcListen},          {REGID_R4GcUseExFunctions, &m_useExFunctions}};
  for (const auto& [id, flag] : bools)
    if (!GetDevBool(id, flag)) return false;
  const std::pair<REGID, int*> ints[] = {{REGID_R4GcOpenTimeout, &m_openTimeout},
                                         {REGID_R4GcSigInfoBufCount, &m_sigInfoBufCount},
                                         {REGID_HoldAction, &m_holdAction},
                                         {REGID_R4GcMakeCallPreDelayMs, &m_makeCallPreDelay}};
  for (const auto& [id, value] : ints)
    if (!GetDevInt(id, value)) return false;
  m_ignoreAttachDelTones = false;
  // Read only where attaching is supported; otherwise it stays false.
  if (m_attachSupported && !GetDevBool(REGID_R4GcIgnoreAttachDelTones, &m_ignoreAttachDelTones)) return false;
  if (!GetDevBool(REGID_R4GcIsBri, &m_isBri) || !GetDevBool(REGID_R4GcCanGetLineDevState, &m_canGetLineDevState) ||
      !GetDevInt(REGID_R4GcAcceptCallTimeout, &m_acceptTimeout) ||
      !GetDevBool(REGID_R4GcIpManualModeRequired, &m_ipManualMode) ||
      !GetDevInt(REGID_R4GcTransferAPIType, &m_transferApiType))
    return false;
  // Comes last because it uses m_useMakeCallBlock, read above.
  return InitMakeCallBlock();
}

// Compares settings that ReadOpenProfile has filled in, so it has to follow that call.
bool CR4GcTrunk::CheckProfile() {
  if (m_useDxDialCPA && !m_needCPA)
    return GCERR(), Err(1, "Profile: UseDxDialCPA requested but NeedMediaForCPA is false");
  if (m_openTimeout <= 0) return GCERR(), Err(2, "Profile: R4GcOpenTimeout is %d, must be greater than 0", m_openTimeout);
  return true;
}

bool CR4GcTrunk::InitMakeCallBlock() {
  // Cleared first, so no pointer chosen for a former kind of line survives. The pointers set below
  // lead into this object's own arrays and hold only as long as it stays in place.
  m_makeCall = {};
  m_ieBlock = {};
  switch (m_kind) {
    case kOther:
      if (m_useMakeCallBlock) GCERR(), Warn(107, "UseMakeCallBlock=True, but Protocol doesn't allow it");
      return true;
    case kIsdn:
    case kDm3:
      // ISDN and DM3 share one layout. The information element area is hooked up even without a
      // make-call block, whose pointer then stays null.
      m_ieBlock.cclib = reinterpret_cast<IE_BLK*>(m_ieArea1.data());
      if (m_useMakeCallBlock) {
        FillIsdnDefaults();
        m_makeCall.cclib = m_isdnBlock.data();
      }
      return true;
    case kSs7:
      m_ieBlock.cclib = reinterpret_cast<IE_BLK*>(m_ieArea2.data());
      if (m_useMakeCallBlock) {
        FillSs7Defaults();
        m_makeCall.cclib = m_ss7Block.data();
      }
      return true;
    case kIp:
      // IP lines get no library block here; both pointers stay null.
      ResetIpRecords();
      return true;
    default:
      return GCERR(), Err(44, "Unknown GC type %d", m_kind);
  }
}

// Under the GlobalCall lock.
bool CR4GcTrunk::StartLibraries() {
  CTechProfile profile;
  bool exists = false;
  if (!profile.TechIdExists(TECHTYPE_R4GcTrunk, REGID_R4GcCCLibCount, &exists)) return false;
  int count = 0;
  std::vector<CCLIB_START_STRUCT> entries;
  // Declared outside the loop because an entry keeps a pointer to its data until gc_Start is
  // called. If the IP library were listed twice, both entries would point to this one record.
  GcIpStart ipStart;
  if (exists) {
    if (!GetTechInt(REGID_R4GcCCLibCount, &count)) return false;
    for (int i = 0; i < count; ++i) {
      int id = -1;
      if (!GetTechSubInt(REGID_R4GcCCLibs, i, REGID_R4GcCCLibName, &id)) return false;
      // A custom library fails the whole start, whereas an unknown number below is only dropped
      // from the list with a warning.
      if (id == 100 || id == 101)
        return GCERR(), Err(216, "Custom call control libraries not supported by Velim at this time.");
      const LibraryRow* row = nullptr;
      for (const LibraryRow& r : kLibraries)
        if (r.id == id) row = &r;
      if (!row) {
        GCERR(), Warn(217, "Unknown library %d, removing from list.", id);
        continue;
      }
      void* data = nullptr;
      if (id == kIpLibrary) {
        if (!BuildIpStartData(&ipStart)) return false;
        data = &ipStart.data;
      }
      try {
        entries.push_back(CCLIB_START_STRUCT{const_cast<char*>(row->name), data});
      } catch (const std::bad_alloc&) {
        return GCERR(), Err_(218, "Not enough memory to allocate %d bytes for CCLIB_START_STRUCT array",
                             count * static_cast<int>(sizeof(CCLIB_START_STRUCT)));
      }
    }
  }
  // The array address is taken after the loop, since push_back may move the entries while the list
  // grows.
  GC_START_STRUCT start{static_cast<int>(entries.size()), entries.empty() ? nullptr : entries.data()};
  // Without a count in the profile gc_Start gets null and uses its own default; a count of zero
  // instead passes an explicit empty list.
  if (gc_Start(exists ? &start : nullptr) != 0) return GCERR(), ApiErr(11);
  // Marked only after success, so a failed start is not taken for a running library.
  GlobalCallState().started = true;
  return true;
}

// Under the GlobalCall lock; once per board and process.
bool CR4GcTrunk::RequestManualMode() {
  int board = 0;
  if (!CDevMgr::GetDevIntTech(TECHTYPE_R4GcTrunk, GetTechIndex(), REGID_BoardIndex, &board)) return false;
  // Checked before the shift below, which is defined only for 0 to 31. Board 1 takes bit 0 and
  // board 32 takes bit 31.
  if (board < 1 || board > 32) return GCERR(), Err(197, "Request manual mode on for board %d, can be 1-%d\n", board, 32);
  const unsigned bit = 1u << (board - 1);
  // A board whose request was already accepted in this process needs no second one.
  if (GcManualModeBoards() & bit) return true;
  int handle = -1;
  if (!BoardHandle(&handle)) return false;
  GC_PARM_BLK* block = nullptr;
  // The call allocates the block through the null pointer; from here on each way out must delete
  // it.
  if (gc_util_insert_parm_val(&block, 0x3019, 2, 4, 2) != 0) return GCERR(), ApiErr(195);
  // Zero means success; any other value picks the error code. This has to come before the request,
  // which is asynchronous.
  if (const long failed = GcEnableConfigResult(handle)) {
    gc_util_delete_parm_blk(block);
    return GCERR(), ApiErr(failed == GCEV_SETCONFIGDATA ? 201 : 210);
  }
  long request = 0;
  bool ok = gc_SetConfigData(9, handle, block, 0, 0, &request, kGcAsync) == 0;
  // Deleted before the result is tested, so that both outcomes free it.
  gc_util_delete_parm_blk(block);
  if (!ok) return GCERR(), ApiErr(196);
  // Set only once the library has taken the request, so after a failure the next call tries again.
  // It does not wait for the event that ends the request.
  GcManualModeBoards() |= bit;
  return true;
}
