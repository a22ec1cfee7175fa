// CTrunkDev: state table, open and close with the trunk monitor, and the
// small helpers of the technologies.
#include "velim/trunkdev.h"

#include <iterator>
#include <new>

#include "velim/errors.h"
#include "velim/mediadev.h"
#include "velim/trunkdevmonitor.h"

#define TRUNKSTORE() ErrStore("trunkdev", __LINE__)

namespace {
// Several COMMAND_NONE rows from one state are its possible outcomes: Calling may end in
// Connected, InboundRinging or NoConnect. The DEVSTATE_ANY row lets the network go down from
// whatever state the trunk is in.
const STATETABLEROW kTrunkTable[] = {
    STATETABLE_LIFECYCLE_ROWS
    {DEVSTATE_Idle, COMMAND_Block, DEVSTATE_Blocking},
    {DEVSTATE_Blocking, COMMAND_NONE, DEVSTATE_Blocked},
    {DEVSTATE_Blocking, COMMAND_NONE, DEVSTATE_InboundRinging},
    {DEVSTATE_Blocking, COMMAND_NONE, DEVSTATE_Connected},
    {DEVSTATE_Blocking, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Blocked, COMMAND_UnBlock, DEVSTATE_UnBlocking},
    {DEVSTATE_UnBlocking, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_UnBlocking, COMMAND_NONE, DEVSTATE_Blocked},
    {DEVSTATE_Idle, COMMAND_Call, DEVSTATE_Calling},
    {DEVSTATE_Calling, COMMAND_NONE, DEVSTATE_Connected},
    {DEVSTATE_Calling, COMMAND_NONE, DEVSTATE_InboundRinging},
    {DEVSTATE_Calling, COMMAND_NONE, DEVSTATE_NoConnect},
    {DEVSTATE_Calling, COMMAND_Abort, DEVSTATE_Aborting},
    {DEVSTATE_NoConnect, COMMAND_Disconnect, DEVSTATE_Disconnecting},
    {DEVSTATE_Connected, COMMAND_Transfer, DEVSTATE_Transferring},
    {DEVSTATE_Transferring, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Transferring, COMMAND_NONE, DEVSTATE_Connected},
    {DEVSTATE_Transferring, COMMAND_NONE, DEVSTATE_RemoteDisconnected},
    {DEVSTATE_Connected, COMMAND_Hold, DEVSTATE_Holding},
    {DEVSTATE_Holding, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Holding, COMMAND_NONE, DEVSTATE_Connected},
    {DEVSTATE_Holding, COMMAND_NONE, DEVSTATE_RemoteDisconnected},
    {DEVSTATE_Idle, COMMAND_Retrieve, DEVSTATE_Retrieving},
    {DEVSTATE_Retrieving, COMMAND_NONE, DEVSTATE_Connected},
    {DEVSTATE_Retrieving, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Connected, COMMAND_Disconnect, DEVSTATE_Disconnecting},
    {DEVSTATE_Disconnecting, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Connected, COMMAND_NONE, DEVSTATE_RemoteDisconnected},
    {DEVSTATE_RemoteDisconnected, COMMAND_Disconnect, DEVSTATE_Disconnecting},
    {DEVSTATE_Idle, COMMAND_NONE, DEVSTATE_InboundRinging},
    {DEVSTATE_InboundRinging, COMMAND_Accept, DEVSTATE_Accepting},
    {DEVSTATE_InboundRinging, COMMAND_Reject, DEVSTATE_Rejecting},
    {DEVSTATE_InboundRinging, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Rejecting, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Accepting, COMMAND_NONE, DEVSTATE_Connected},
    {DEVSTATE_ANY, COMMAND_NONE, DEVSTATE_NetworkDown},
    {DEVSTATE_NetworkDown, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_NetworkDown, COMMAND_NONE, DEVSTATE_Blocked},
    {DEVSTATE_NetworkDown, COMMAND_Close, DEVSTATE_Closing},
};
}  // namespace

CTrunkDev::CTrunkDev() = default;

// A trunk deleted while open (the manager's shutdown) gives the media device
// it still holds its own monitor back; its freeze count stays, since the
// trunk can no longer name itself here. A media device destroyed first has
// told the trunk already (ForgetFrozenMedia).
CTrunkDev::~CTrunkDev() {
  // RestoreMediaMonitor moves the media monitor to the retired pointer and nulls the first one, so
  // the deletes below free each monitor once.
  if (m_pFrozenMediaDev) RestoreMediaMonitor();
  delete m_pMediaMonitor;
  delete m_pRetiredMediaMonitor;
  delete m_pTrunkMonitor;
}

// Drops every link to the media device without calling it, because the device is being destroyed.
// The monitor is retired, not deleted, so code still running in it keeps a live object; only the
// one retired before it is freed.
bool CTrunkDev::ForgetFrozenMedia() {
  m_bMediaSubClassed = m_bResetPending = m_bAbortPending = false;
  m_pSubclassedMedia = nullptr;
  m_pFrozenMediaDev = nullptr;
  m_pSavedMediaMonitor = nullptr;
  delete m_pRetiredMediaMonitor;
  m_pRetiredMediaMonitor = m_pMediaMonitor;
  m_pMediaMonitor = nullptr;
  return true;
}

RESTYPE CTrunkDev::GetResType() { return RESTYPE_Trunk; }

bool CTrunkDev::GetDependentServerResType(RESTYPE* res) {
  *res = RESTYPE_Media;
  return true;
}

bool CTrunkDev::GetStateTable(const STATETABLEROW** rows, int* count) {
  *rows = kTrunkTable;
  *count = static_cast<int>(std::size(kTrunkTable));
  return true;
}

// Puts the trunk's monitor in front of the client's before DoOpen, so that it is in place for
// whatever happens during the open. The client's monitor is saved for CloseDev and also handed to
// the new monitor as its predecessor.
bool CTrunkDev::OpenDev() {
  // A monitor left from an open without a later close is used again instead of being allocated
  // twice.
  if (!m_pTrunkMonitor) {
    m_pTrunkMonitor = new (std::nothrow) CTrunkDevTrunkMonitor();
    if (!m_pTrunkMonitor)
      return TRUNKSTORE(), Err(14, "Not enough memory to allocate CTrunkDevTrunkMonitor.");
  }
  m_pTrunkMonitor->SetDev(*this);
  m_pTrunkMonitor->SetTrunk(this);
  SwapMonitor(m_pTrunkMonitor, &m_pSavedClientMonitor);
  m_pTrunkMonitor->SetPrevious(m_pSavedClientMonitor);
  return DoOpen();
}

bool CTrunkDev::CloseDev() {
  CDevMonitor* trunkMonitor = nullptr;
  // The client's monitor goes back in before the trunk's is deleted; in the other order the device
  // would point to freed memory. DoClose comes last, so it runs with the client's monitor
  // installed.
  SwapMonitor(m_pSavedClientMonitor, &trunkMonitor);
  m_pSavedClientMonitor = nullptr;
  delete m_pTrunkMonitor;
  m_pTrunkMonitor = nullptr;
  return DoClose();
}

bool CTrunkDev::NeedMediaForRemoteDisconnect(bool* need) {
  *need = false;
  return true;
}

// Reaching this base version is an internal error: a media command completed for a trunk that does
// not handle it.
bool CTrunkDev::OnMediaCommandComplete(bool) {
  return TRUNKSTORE(), Err(10, "Internal error: CTrunkDev::OnMediaCommandComplete");
}

// The defaults accept, for trunks with nothing to connect. A false result from DoAttachMedia makes
// FreezeMedia take its monitor out again.
bool CTrunkDev::DoAttachMedia(CMediaDev*) { return true; }
bool CTrunkDev::DoDetachMedia(CMediaDev*) { return true; }

bool CTrunkDev::GetCPAResult(bool* first, bool* second) {
  *first = m_bCPAFirst;
  *second = m_bCPASecond;
  return true;
}

// Call sets true and false here before dialling, and that pair stays until something stores
// another result.
bool CTrunkDev::SetCPAResult(bool first, bool second) {
  m_bCPAFirst = first;
  m_bCPASecond = second;
  return true;
}

// Connected wins over ringing, so both flags set gives Connected, and neither gives NoConnect. All
// three results are allowed ends of Calling in kTrunkTable.
bool CTrunkDev::CallResultToState(bool connected, bool ringing, DEVSTATE* state) {
  *state = connected ? DEVSTATE_Connected : ringing ? DEVSTATE_InboundRinging : DEVSTATE_NoConnect;
  return true;
}

const char* CTrunkDev::HoldActionToStr(int action) {
  switch (action) {
    case 0: return "HOLD_NOT_SUPPORTED";
    case 1: return "HOLD_REGULAR";
    case 2: return "HOLD_TRANSFER";
    default: return "Unknown HOLD action";
  }
}

bool CTrunkDev::ClearIncomingCallsEnabled() {
  m_bIncomingCallsEnabled = false;
  return true;
}

// A disconnect seen by the media device counts only while the trunk is Calling or Connected. In
// another state, such as Idle or Disconnecting, it is ignored and reported as success.
bool CTrunkDev::OnMediaRemoteDisconnect() {
  DEVSTATE state = GetState();
  if (state != DEVSTATE_Calling && state != DEVSTATE_Connected) return true;
  return SetState(DEVSTATE_RemoteDisconnected, true, __FILE__, __LINE__);
}
