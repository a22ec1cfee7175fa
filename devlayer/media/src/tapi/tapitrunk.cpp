// CTapiTrunk: the line's life, call commands and the reply table.
#include "tapitrunk.h"

#include <mutex>
#include <set>

#include "tapibinding.h"
#include "velim/devfactory.h"
#include "velim/errors.h"
#include "velim/routerinfo.h"
#include "tapievent.h"

namespace {
DevClassRegistration<CTapiTrunk> tapiTrunkRegistration;

#define TAPISTORE() ErrStore("TapiTrunk", __LINE__)

// Trunks alive, so the callback can tell a trunk from any other instance value.
std::mutex s_liveLock;
// Holds addresses as plain integers, so an instance value can be looked up without being
// dereferenced.
std::set<uintptr_t> s_live;

constexpr uint32_t kTrunkApiVersion = 0x30000;
constexpr uint32_t kTrunkLowApiVersion = 0x10000;
}  // namespace

// Entered at construction, before OpenLine can hand this address to the library as the instance
// value.
CTapiTrunk::CTapiTrunk() {
  std::lock_guard guard(s_liveLock);
  s_live.insert(reinterpret_cast<uintptr_t>(this));
}

// The line is closed while the trunk is still listed, so a message delivered during the closing is
// still recognised. The lock is taken only afterwards, because LineCallBack takes it too.
CTapiTrunk::~CTapiTrunk() {
  CloseLine();
  std::lock_guard guard(s_liveLock);
  s_live.erase(reinterpret_cast<uintptr_t>(this));
}

bool CTapiTrunk::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  // One factory serves every trunk and lives until the program ends; callers get a pointer they
  // must not delete.
  static TRouterInfoFactory<CRouterInfo> f;
  *factory = &f;
  return true;
}

bool CTapiTrunk::GetRouterInfoFactory(CRouterInfoFactory** factory) { return GetClassRouterInfoFactory(factory); }

// Packs the six values into an event on this stack frame, checks that the instance is a live trunk
// and passes the event on. An unknown instance is reported and the message dropped.
void CTapiTrunk::LineCallBack(uint32_t device, uint32_t message, uintptr_t instance, uintptr_t p1, uintptr_t p2,
                              uintptr_t p3) {
  CTapiEvent event(device, message, instance, p1, p2, p3);
  {
    // The lock covers only the lookup. It is not recursive, and the constructor and destructor
    // take it as well, so holding it while the event is handled would deadlock if the handling
    // created or destroyed a trunk.
    std::lock_guard guard(s_liveLock);
    if (!s_live.count(instance)) {
      TAPISTORE();
      Err_(1, "'Internal tech. error' CTapiTrunk::LineCallBack, dwCallbackInstance=0x%lx, is not CTapiTrunk pointer",
           static_cast<unsigned long>(instance));
      return;
    }
  }
  CDev::StaticOnTechEvent(reinterpret_cast<CTapiTrunk*>(instance), event);
}

// Takes the steps in the order the library needs: initialise, agree on a version, open. A failing
// step releases what the earlier ones obtained. Call it only after CloseLine or on a new trunk,
// since m_hLineApp is overwritten without being released.
bool CTapiTrunk::OpenLine() {
  m_hLineApp = 0;
  m_hCall = 0;
  m_bMonitorPending = m_bDropPending = false;
  int deviceId = 0, mediaModes = 0;
  if (!GetDevInt(REGID_TAPILineDeviceId, &deviceId) || !GetDevInt(REGID_TAPIMediaModes, &mediaModes))
    return false;
  // The modes are passed to lineOpen together with owner privilege and tell it which kinds of call
  // this trunk wants to own, so an empty set is refused before the library is touched.
  if (mediaModes == 0) return TAPISTORE(), Err(2, "'Internal tech. error' REGID_TAPIMediaModes=0");
  const TapiApi& api = Tapi();
  LINEINITIALIZEEXPARAMS params{sizeof params, 0, 0, LINEINITIALIZEEXOPTION_USEHIDDENWINDOW, 0, 0};
  uint32_t lines = 0, version = kTrunkApiVersion;
  int32_t r = api.initializeEx ? api.initializeEx(&m_hLineApp, nullptr, &LineCallBack, kTapiAppName, &lines,
                                                  &version, &params)
                               : kTapiMissing;
  if (r != 0) {
    // Cleared so that a later CloseLine does not shut down a handle from a failed initialisation.
    m_hLineApp = 0;
    return TAPISTORE(), Err(3, "'API error' TAPI lineInitializeEx=0x%lx", static_cast<unsigned long>(r));
  }
  LINEEXTENSIONID ext{};
  r = api.negotiate ? api.negotiate(m_hLineApp, deviceId, kTrunkLowApiVersion, kTrunkApiVersion, &m_dwApiVersion, &ext)
                    : kTapiMissing;
  if (r != 0) {
    CloseLine();
    return TAPISTORE(), Err(4, "'API error' TAPI lineNegotiateAPIVersion=0x%lx", static_cast<unsigned long>(r));
  }
  // The address of this trunk is the instance value that comes back with each message and that
  // LineCallBack looks up in s_live.
  r = api.open ? api.open(m_hLineApp, deviceId, &m_hLine, m_dwApiVersion, 0, reinterpret_cast<uintptr_t>(this),
                          LINECALLPRIVILEGE_OWNER, static_cast<uint32_t>(mediaModes), nullptr)
               : kTapiMissing;
  if (r != 0) {
    m_hLine = 0;
    CloseLine();
    return TAPISTORE(), Err(5, "'API error' TAPI lineOpen(%ld)=0x%lx", static_cast<long>(deviceId),
                            static_cast<unsigned long>(r));
  }
  // Requests recorded for a previous line are forgotten once the new one is open.
  m_nReplies = 0;
  return true;
}

// Failures here change nothing for the caller: the line is gone either way.
void CTapiTrunk::CloseLine() {
  // The line goes before the library instance it was opened under. Each handle is tested and then
  // zeroed, so a second call, such as the destructor's after DoClose, does nothing.
  const TapiApi& api = Tapi();
  if (m_hLine && api.close) api.close(m_hLine);
  if (m_hLineApp && api.shutdown) api.shutdown(m_hLineApp);
  m_hLine = 0;
  m_hLineApp = 0;
  m_hCall = 0;
}

bool CTapiTrunk::DoOpen() { return OpenLine() && SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }

bool CTapiTrunk::DoClose() {
  CloseLine();
  return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__);
}

bool CTapiTrunk::DoReset() {
  // Must come before CloseLine, which zeroes m_hCall and would leave nothing to deallocate.
  DeallocateCall();
  CloseLine();
  return OpenLine() && SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool CTapiTrunk::DoAbort() {
  // Without a call there is nothing to drop yet, so the wish is only noted and the abort counts as
  // successful; OpenLine clears the note.
  if (!m_hCall) return m_bDropPending = true;
  m_bDropPending = false;
  return Drop(9);
}

// Shared by abort, reject and disconnect, whose codes 9, 10 and 11 tell the reports apart. A
// negative result is an error, and a missing function yields one too. Otherwise the result is a
// request id: the drop has only been accepted, and its outcome follows in a LINE_REPLY.
bool CTapiTrunk::Drop(int code) {
  int32_t r = Tapi().drop ? Tapi().drop(m_hCall, nullptr, 0) : kTapiMissing;
  if (r < 0) return TAPISTORE(), Err(code, "'API error' lineDrop");
  return AddReply(r, kReplyDrop);
}

void CTapiTrunk::DeallocateCall() {
  if (m_hCall && Tapi().deallocateCall) Tapi().deallocateCall(m_hCall);
  m_hCall = 0;
}

// Stores the request id with the kind of command, so that a later reply can be matched to it. With
// 15 entries the next goes into slot 15; with 16 it is refused, although the library has already
// accepted that request.
bool CTapiTrunk::AddReply(int32_t requestId, int function) {
  if (m_nReplies >= kMaxReplies)
    return TAPISTORE(), Err(24, "'Internal tech. error' CTapiTrunk::AddReply, overflow");
  m_Replies[m_nReplies++] = {requestId, function};
  return true;
}

bool CTapiTrunk::DoListen(TECHTYPE, int) { return TAPISTORE(), Err(16, "'Not supported' Listen"); }
bool CTapiTrunk::DoUnlisten() { return TAPISTORE(), Err(17, "'Not supported' Unlisten"); }

// In these four methods the assignment's value is also the return value, so one expression both
// answers yes and reports success.
bool CTapiTrunk::NeedMediaForDial(bool* need) { return *need = true; }
bool CTapiTrunk::NeedMediaForCPA(bool* need) { return *need = true; }
bool CTapiTrunk::NeedMediaForIncomingCall(bool* need) { return *need = true; }
bool CTapiTrunk::NeedMediaForRemoteDisconnect(bool* need) { return *need = true; }

bool CTapiTrunk::DoCall() {
  if (m_hCall) {
    TAPISTORE();
    Warn(26, "CTapiTrunk::DoCall m_hCall=0x%lx", static_cast<unsigned long>(m_hCall));
    m_hCall = 0;
  }
  const char* number = GetDialNumber();
  // An empty number is replaced by ",", the pause character of dial strings, so the library still
  // gets something to dial. The library fills in m_hCall, which is not valid until the successful
  // reply arrives.
  int32_t r = Tapi().makeCall ? Tapi().makeCall(m_hLine, &m_hCall, *number ? number : ",", 0, nullptr)
                              : kTapiMissing;
  if (r < 0) return TAPISTORE(), Err(6, "'API error' lineMakeCall");
  // Marks that digit monitoring is still to be started, as the call handle cannot be used for it
  // yet.
  m_bMonitorPending = true;
  return AddReply(r, kReplyMakeCall);
}

bool CTapiTrunk::DoTransfer(long) { return TAPISTORE(), Err(7, "'Not implemented'"); }
bool CTapiTrunk::DoHold() { return TAPISTORE(), Err(27, "Hold not implemented"); }
bool CTapiTrunk::DoRetrieve() { return TAPISTORE(), Err(28, "Retrieve not implemented"); }

bool CTapiTrunk::DoAccept() {
  // Like Drop, this only starts the request; true means that it was accepted and recorded, not
  // that the call is connected.
  int32_t r = Tapi().answer ? Tapi().answer(m_hCall, nullptr, 0) : kTapiMissing;
  if (r < 0) return TAPISTORE(), Err(8, "'API error' lineAnswer");
  return AddReply(r, kReplyAnswer);
}

bool CTapiTrunk::DoReject() { return Drop(10); }
bool CTapiTrunk::DoDisconnect() { return Drop(11); }
bool CTapiTrunk::DoBlock() { return TAPISTORE(), Err(12, "'Not supported' TAPI does not support Block"); }
bool CTapiTrunk::DoUnBlock() { return TAPISTORE(), Err(13, "'Not supported' TAPI does not support UnBlock"); }
// Succeeds without touching the line, as does the method below: neither changes how OpenLine
// opened it.
bool CTapiTrunk::DoEnableIncomingCalls() { return true; }
bool CTapiTrunk::DoDisableIncomingCalls() { return true; }
bool CTapiTrunk::DoIsANISupported(bool* supported) { return *supported = true; }
bool CTapiTrunk::DoIsDNISSupported(bool* supported) { return *supported = true; }
