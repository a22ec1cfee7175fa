// CR4GcTrunk: construction, the trunk list, open and close of the line
// device, availability, reset and abort.
#include "r4gctrunk.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <strings.h>

#include "gcinternal.h"
#include "sharedboard.h"
#include "velim/busutil.h"
#include "velim/devmgr.h"
#include "velim/profile.h"
#include "velim/routerinfo.h"

// The list is created on first use, so it does not depend on the order in which static objects are
// set up. Callers hold g_globalCallLock while they use the reference.
std::vector<CR4GcTrunk*>& GcTrunkList() {
  static std::vector<CR4GcTrunk*> list;
  return list;
}

namespace {

// The trunks alive, for the unblocked handler on the event thread: a trunk
// leaves before it is freed, and the handler marks one only while it holds
// this lock and finds it here. The lock is taken for nothing else, so the
// handler never waits for an open in progress.
std::mutex g_liveTrunksLock;
// Membership is tested by address alone, so a pointer to a trunk already freed can be looked up
// without being dereferenced.
std::unordered_set<CR4GcTrunk*> g_liveTrunks;

}  // namespace

unsigned& GcManualModeBoards() {
  static unsigned boards = 0;
  return boards;
}

// Copies everything up to and including the digits after the first 'B'. "dtiB12T30" gives n = 6
// and "dtiB12", which needs a buffer of at least 7 bytes for the terminator; a smaller one returns
// false and leaves the buffer unwritten.
bool GcBoardName(const char* device, char* out, int size) {
  const char* b = std::strchr(device, 'B');
  if (!b) return false;
  const char* end = b + 1;
  while (*end >= '0' && *end <= '9') ++end;
  int n = static_cast<int>(end - device);
  if (n >= size) return false;
  std::memcpy(out, device, n);
  out[n] = '\0';
  return true;
}

// ResetCallData also enters the trunk in the GlobalCall list, so construction registers it in both
// places.
CR4GcTrunk::CR4GcTrunk() {
  ResetCallData();
  std::lock_guard<std::mutex> live(g_liveTrunksLock);
  g_liveTrunks.insert(this);
}

CR4GcTrunk::~CR4GcTrunk() {
  {
    // Leaving the live set comes first, so an unblocked event arriving during the teardown no
    // longer finds the trunk. The inner scope releases this lock before CloseLineDevice takes the
    // GlobalCall lock, so the two are not held together here.
    std::lock_guard<std::mutex> live(g_liveTrunksLock);
    g_liveTrunks.erase(this);
  }
  EndServiceWait();
  CloseLineDevice();
  {
    CCritSecLock lock(g_globalCallLock);
    auto& list = GcTrunkList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  // CloseLineDevice returns early when the line is not open, so the block may still be there;
  // after a full close the pointer is null and this does nothing.
  DeleteParmBlock();
  gc_util_delete_parm_blk(m_mimeBlock);
}

// The pointer is only compared, never followed. The result is 0 or 1 as long as trunks enter the
// list through ListTrunk.
int CR4GcTrunk::ListedCount(const CR4GcTrunk* trunk) {
  CCritSecLock lock(g_globalCallLock);
  const auto& list = GcTrunkList();
  return static_cast<int>(std::count(list.begin(), list.end(), trunk));
}

// A trunk stands in the list once, however often it becomes available again:
// the board-event handler walks the list under the process-wide lock.
void CR4GcTrunk::ListTrunk() {
  CCritSecLock lock(g_globalCallLock);
  auto& list = GcTrunkList();
  if (std::find(list.begin(), list.end(), this) != list.end()) return;
  try {
    list.push_back(this);
  } catch (...) {
    // When the list cannot grow, the error is reported and the reset carries on with the trunk
    // unlisted.
    GCERR(), StlErr(219, "Exception thrown adding thisPointer to GcTrunk List");
  }
}

// Runs at construction and when an unavailable trunk comes back. It also clears switches that the
// open reads, such as m_ipManualMode and m_useExFunctions, so it has to run before the profile is
// read and not between that and OpenLineDevice.
void CR4GcTrunk::ResetCallData() {
  m_crn = m_consCrn = 0;
  m_consultative = m_dropPending = m_dropDone = false;
  m_kind = kOther;
  m_lastEventType = 0;
  m_gcResult = m_ccLibId = 0;
  m_resultText[0] = m_ccResultText[0] = m_ani[0] = m_dnis[0] = m_billing[0] = '\0';
  m_frame.fill(0);
  m_sigInfo.fill(0);
  m_callInfo.fill(0);
  m_mediaType = 0;
  m_cpaConnectionType = 0;
  m_convenienceSet = m_convenienceParm = 0;
  ResetIpRecords();
  m_isdnBlock.fill(0);
  m_ss7Block.fill(0);
  m_ieArea1.fill(0);
  m_ieArea2.fill(0);
  m_ieBlock = {};
  m_storeBilling = m_storeAlerting = m_storeFacility = m_storeNotify = m_storeEndOfCall = false;
  m_storeIncomingSigInfo = m_terminateOnAlerting = m_terminateOnProgressing = m_terminateOnFacility = false;
  m_queueOffered = m_queueConnected = m_queueAnswered = m_queueCallInfo = m_queueSigInfo = false;
  m_monitorMakeCall = m_ignoreAckCall = m_ignoreVirtualCalls = m_getAniOnMoreDigits = false;
  m_manualOverlapDnis = m_manualRequest = m_overlapExpired = m_acceptTimer = m_traceActive = false;
  m_unblockReset = m_endOfCallStored = false;
  m_dnisDigitCount = m_cpaCallTimeout = m_ringsBeforeAnswer = m_msgTypeId = 0;
  m_dnisOverlapTimeout = m_blockTimeout = m_makeCallPreDelay = 0;
  m_sigInfoId = 16;
  m_dropCause = kGcNormalClearing;
  // -1 stands for no voice device, since CloseLineDevice treats values from 0 up as a handle to
  // detach.
  m_attachedVoice = -1;
  m_borrowedBlock = false;
  m_setId = m_parmId = 0;
  m_valueSize = 0;
  m_curParm = nullptr;
  m_extId = 0;
  EndServiceWait();
  m_pendingService = 0;
  m_acceptTimeout = m_transferApiType = 0;
  m_canGetLineDevState = m_useExFunctions = m_isBri = m_ipManualMode = false;
  ListTrunk();
}

bool CR4GcTrunk::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  static TRouterInfoFactory<CScBusRouterInfo> s_factory;
  *factory = &s_factory;
  return true;
}

bool CR4GcTrunk::GetRouterInfoFactory(CRouterInfoFactory** factory) { return GetClassRouterInfoFactory(factory); }

bool CR4GcTrunk::GetDependentServerResType(RESTYPE* res) {
  *res = RESTYPE_Media;
  return true;
}

// In this and the next three methods the comma stores the answer in *need and then returns true:
// the return value reports success, not the answer.
bool CR4GcTrunk::NeedMediaForDial(bool* need) { return *need = m_needDial, true; }
bool CR4GcTrunk::NeedMediaForCPA(bool* need) { return *need = m_needCPA, true; }
bool CR4GcTrunk::NeedMediaForIncomingCall(bool* need) { return *need = m_needIncoming, true; }
bool CR4GcTrunk::NeedMediaForRemoteDisconnect(bool* need) { return *need = m_needRemoteDisconnect, true; }

// The device name picks the resource: a name with "dti" gives the network device, one with "ipt"
// the media device. Both need the extended functions, and *handle is written only on success.
bool CR4GcTrunk::GetSrlHandleForDevConnect(long* handle) {
  int h = -1;
  const long line = GetLineDevHandle();
  if (std::strstr(m_devName, "dti")) {
    if (!m_useExFunctions) return GCERR(), Err(222, "GetSrlHandleForDevConnect/ResH not supported for this technology");
    if (gc_GetResourceH(line, &h, GC_NETWORKDEVICE) != 0) return GCERR(), ApiErr(223);
  } else if (std::strstr(m_devName, "ipt")) {
    if (!m_useExFunctions) return GCERR(), Err(224, "GetSrlHandleForDevConnect/ResH not supported for this technology");
    if (gc_GetResourceH(line, &h, GC_MEDIADEVICE) != 0) return GCERR(), ApiErr(228);
  } else {
    return GCERR(), Err(226, "GetSrlHandleForDevConnect not supported for this technology");
  }
  *handle = h;
  return true;
}

// The user pointer is the trunk that OpenLineDevice gave to Attach, which turns this static
// callback back into a call for one object.
void CR4GcTrunk::OnSrlEvent(void* user, const CSrlEvent& event) {
  CDev::StaticOnTechEvent(static_cast<CR4GcTrunk*>(user), event);
}

// On the event thread, while the closing thread may be freeing the trunk:
// the lookup and the mark happen under the live trunks' lock. The opener
// holds the GlobalCall lock across the open and looks for the mark right
// after it, so this handler must not wait for that lock.
long CR4GcTrunk::GlobalUnblockedHandler() {
  const long type = sr_getevttype(0);
  if (type != GCEV_UNBLOCKED) {
    GCERR(), Warn_(123, "Global GCEV_UNBLOCKED handler got event 0x%lx\n", static_cast<unsigned long>(type));
    return 1;
  }
  // The handler is installed for all devices, so the event's own device has to tell which trunk is
  // meant.
  const long linedev = sr_getevtdev(0);
  // Taken before the pointer is fetched and held until the mark is set, so the destructor cannot
  // remove and free the trunk in between.
  std::lock_guard<std::mutex> live(g_liveTrunksLock);
  void* user = nullptr;
  if (gc_GetUsrAttr(linedev, &user) != 0 || !user) {
    GCERR(), Err_(202, "Cannot obtain CR4GcTrunk instance pointer, handle %ld", linedev);
    return 1;
  }
  auto* trunk = static_cast<CR4GcTrunk*>(user);
  // The pointer may be stale, so it must be found in the set before anything is read or written
  // through it.
  if (!g_liveTrunks.count(trunk)) return 1;
  trunk->m_unblockedSeen = true;
  return 0;
}

// Frees the block only when the trunk owns it; a borrowed one is merely forgotten. Because the
// pointer is cleared, a second call is harmless.
void CR4GcTrunk::DeleteParmBlock() {
  if (m_parmBlock && !m_borrowedBlock) gc_util_delete_parm_blk(m_parmBlock);
  m_parmBlock = nullptr;
  m_borrowedBlock = false;
  m_curParm = nullptr;
}

bool CR4GcTrunk::NetworkHandle(int code, int* handle) {
  const long line = GetLineDevHandle();
  int r = m_useExFunctions ? gc_GetResourceH(line, handle, GC_NETWORKDEVICE) : gc_GetNetworkH(line, handle);
  // A negative handle counts as a failure even when the library call itself reports success.
  if (r != 0 || *handle < 0) return GCERR(), ApiErr(code);
  return true;
}

// Failures are reported and leave the caller going.
bool CR4GcTrunk::RefreshLineDevice(long linedev) {
  bool ok;
  // With gc_Listen routing the time slot is read from the line device itself; otherwise it comes
  // from the network device behind it, through dt_getxmitslot.
  if (m_useGcListen) {
    ok = R4ScBusFloatingSlotRefresh(TECHTYPE_R4GcTrunk, GetTechIndex(), static_cast<int>(linedev),
                                    [](int h, SC_TSINFO* ts) { return gc_GetXmitSlot(h, ts); });
  } else {
    int network = -1;
    if (!NetworkHandle(4, &network)) return false;
    ok = R4ScBusFloatingSlotRefresh(TECHTYPE_R4GcTrunk, GetTechIndex(), network, dt_getxmitslot);
  }
  if (!ok || m_sigInfoBufCount <= 0) return ok;
  GC_PARM value{};
  value.intvalue = m_sigInfoBufCount;
  // The parameter number depends on the technology, and 0 means there is none to set; other kinds
  // then return true without a call.
  int parm = m_kind == kIsdn ? 30874 : m_kind == kSs7 ? 9 : 0;
  if (parm && gc_SetParm(linedev, parm, value) != 0) return GCERR(), ApiErr(116);
  return true;
}

// Steps 4 to 13 of an open, shared with going available: library, manual
// mode, the unblocked handler, the open, the attachment and the first state.
bool CR4GcTrunk::OpenLineDevice(int handlerCode, int openCode, int resetCode) {
  // Held for the whole open, so two trunks cannot both find the library stopped and start it, and
  // the count of open devices stays in step.
  CCritSecLock lock(g_globalCallLock);
  if (m_startLibraries && !GlobalCallState().started && !StartLibraries()) return false;
  if (m_ipManualMode && !RequestManualMode()) return false;
  // Cleared before the handler goes in, since the event can arrive while gc_OpenEx is still
  // running and a later clear would wipe out the mark.
  m_unblockedSeen = m_unblockReset = false;
  // The trunk's own callback is attached only after the open returns, so this handler has to be in
  // place first to catch an early unblocked event. Device -1 makes it apply to any device, as the
  // new handle is not known yet.
  if (sr_enbhdlr(-1, GCEV_UNBLOCKED, &CR4GcTrunk::GlobalUnblockedHandler) < 0) return GCERR(), ApiErr(handlerCode);
  long linedev = -1;
  // Passing this as the user attribute is what lets the unblocked handler find the trunk from the
  // device.
  bool ok = gc_OpenEx(&linedev, m_openString, 0, this) == 0;
  if (!ok) {
    GCERR(), ApiErr(openCode);
  } else if ((ok = m_srl.Attach(&CR4GcTrunk::OnSrlEvent, this, static_cast<int>(linedev), nullptr, 0))) {
    ++GlobalCallState().openLineDevs;
    // The line is already unblocked, so the open goes on at once with a reset or straight to Idle.
    // Otherwise the open timer limits the wait for the event.
    if (m_unblockedSeen) {
      RefreshLineDevice(linedev);
      if (m_resetSupported) {
        // Set before the asynchronous reset is requested, so that its completion can be recognised
        // as part of an open.
        m_unblockReset = true;
        if (gc_ResetLineDev(linedev, kGcAsync) != 0) ok = (GCERR(), ApiErr(resetCode), false);
      } else {
        ok = To(DEVSTATE_Idle, __LINE__);
      }
    } else {
      ok = SetTechTimer(kOpenTimer, static_cast<UINT>(m_openTimeout));
    }
    // Takes back the increment above, because a failed first step closes the device below.
    if (!ok) --GlobalCallState().openLineDevs;
  } else {
    gc_Close(linedev);
  }
  // Reached on success and on failure alike; left installed, the handler would go on catching the
  // unblocked events of other devices.
  sr_dishdlr(-1, GCEV_UNBLOCKED, &CR4GcTrunk::GlobalUnblockedHandler);
  if (!ok && m_srl.GetSrlHandle() >= 0) {
    gc_Close(m_srl.GetSrlHandle());
    m_srl.Detach();
  }
  m_opened = ok;
  return ok;
}

// The three numbers are the error codes for the handler, the open and the reset; DoAvailable
// passes others, so a report shows which path failed.
bool CR4GcTrunk::DoOpen() {
  if (!BuildOpenString() || !ReadOpenProfile() || !CheckProfile()) return false;
  return OpenLineDevice(124, 13, 125);
}

void CR4GcTrunk::CloseLineDevice() {
  if (!m_opened) return;
  // Cleared at the start, so the destructor's call after a DoClose does nothing and the device is
  // not counted down twice.
  m_opened = false;
  CCritSecLock lock(g_globalCallLock);
  GlobalCallLibState& gc = GlobalCallState();
  if (gc.started && m_srl.GetSrlHandle() >= 0) {
    const long line = m_srl.GetSrlHandle();
    if (m_attachSupported && m_attachedVoice >= 0) {
      gc_Detach(line, m_attachedVoice, kGcSync);
      m_attachedVoice = -1;
    }
    // Events are cut off before the device closes. The handle was saved in line beforehand, as
    // m_srl gives it up here.
    m_srl.Detach();
    if (gc_Close(line) < 0) GCERR(), Warn(112, "Close failed");
    DeleteParmBlock();
    int board = -1;
    if (m_traceActive && BoardHandle(&board)) gc_StopTrace(board);
    m_traceActive = false;
    if (gc.openLineDevs == 0)
      GCERR(), Warn(113, "OpenCount = 0 before Close");
    else
      --gc.openLineDevs;
  }
  // The library stops only with the last user, and board devices count too: with no lines and two
  // board devices open the sum is 2 and it keeps running. The config-result registrations must go
  // before gc_Stop, and clearing started lets a later open start the library again.
  if (gc.started && gc.openLineDevs + gc.openHizDevs == 0) {
    GcForgetConfigResult();
    gc_Stop();
    gc.started = false;
  }
}

bool CR4GcTrunk::DoClose() {
  // The timer goes first, so an open still waiting for its event cannot time out on a closed
  // trunk.
  KillTechTimer(kOpenTimer);
  CloseLineDevice();
  return SetState(DEVSTATE_Closed, true, "R4GcTrunk", __LINE__);
}

bool CR4GcTrunk::DoUnavailable() {
  // What waited on the closed line device waits no more: a later open
  // starts its own timers.
  for (GcTimer timer : {kOpenTimer, kOverlapTimer, kMakeCallEventTimer, kBlockTimer, kPreDelayTimer, kAcceptTimer})
    KillTechTimer(timer);
  if (m_opened) {
    m_opened = false;
    CCritSecLock lock(g_globalCallLock);
    // Unlike CloseLineDevice, this leaves openLineDevs alone and does not stop the library, so the
    // line keeps its place in the count while it is unavailable.
    if (GlobalCallState().started && m_srl.GetSrlHandle() >= 0) {
      const long line = m_srl.GetSrlHandle();
      m_srl.Detach();
      gc_Close(line);
      DeleteParmBlock();
    }
  }
  return SetState(DEVSTATE_Unavailable, true, "R4GcTrunk", __LINE__);
}

// The line device closed by going unavailable opens again; it still counts
// as open for the library.
bool CR4GcTrunk::DoAvailable() {
  if (m_opened) return To(DEVSTATE_Idle, __LINE__);
  ResetCallData();
  if (!BuildOpenString() || !ReadOpenProfile() || !CheckProfile()) return false;
  if (!OpenLineDevice(189, 190, 191)) return false;
  CCritSecLock lock(g_globalCallLock);
  // OpenLineDevice has counted a line that was never counted out. With 3 open, going unavailable
  // leaves 3, the reopen makes 4 and this brings it back to 3.
  --GlobalCallState().openLineDevs;
  return true;
}

bool CR4GcTrunk::DoReset() {
  if (!m_resetSupported) return GCERR(), Err(130, "Cannot reset using gc_ResetLineDev, REGID_ResetSupported is False");
  // The drop state is cleared before the request, since the reset runs asynchronously and its
  // completion may be handled at any time after the call.
  m_dropPending = m_dropDone = m_ignoreVirtualCalls = false;
  if (gc_ResetLineDev(GetLineDevHandle(), kGcAsync) != 0) return GCERR(), ApiErr(42);
  return true;
}

bool CR4GcTrunk::DoAbort() {
  // Without a call reference there is nothing to drop and no event to wait for, so the trunk goes
  // to Idle directly. Otherwise true means only that the drop was requested.
  if (m_crn == 0) return To(DEVSTATE_Idle, __LINE__);
  if (gc_DropCall(m_crn, kGcNormalClearing, kGcAsync) != 0) return GCERR(), ApiErr(43);
  return true;
}

// The caller passes its own __LINE__, so a state change is recorded with the place that asked for
// it and not with this helper.
bool CR4GcTrunk::To(DEVSTATE state, int line) { return SetState(state, true, "R4GcTrunk", line); }
