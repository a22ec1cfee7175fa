// CR4GcTrunk: the board device of the trunk's board and what goes through
// it: its handle, its line state, SIP notifications and service requests,
// whose answers the process-wide board handler hands to the trunk that
// waits for them.
#include <strings.h>

#include <cstring>
#include <map>

#include "gcinternal.h"
#include "r4gctrunk.h"
#include "sharedboard.h"
#include "srlevent.h"
#include "vendor/gcip.h"
#include "velim/enum_names.h"

namespace {

constexpr long kNoServiceId = -1;

constexpr int kTargetBoard = 12;
constexpr unsigned char kExtSipNotify = 1;
constexpr int kLinedevStateBoard = 1;
constexpr int kLinedevStateLine = 0;

// Trunks waiting for service answers, by board device: the board handler
// is enabled on a board while one of them waits.
std::map<long, int>& ServiceWaits() {
  static std::map<long, int> waits;
  return waits;
}

// The service id a board event is meant for; false after the report of an
// answer that names none.
bool ServiceIdOf(const METAEVENT& meta, long* id) {
  if (meta.evttype == GCEV_TASKFAIL) return *id = kNoServiceId, true;
  auto* block = static_cast<GC_PARM_BLK*>(meta.extevtdatap);
  if (!block) return GCERR(), Err_(232, "Got ServiceResp event but no parameter block data"), false;
  const GC_PARM_DATA* protocol = gc_util_find_parm(block, IPSET_PROTOCOL, IPPARM_PROTOCOL_BITMASK);
  if (!protocol)
    return GCERR(), Err_(233, "Service ID (set IPSET_PROTOCOL, parm IPPARM_PROTOCOL_BITMASK) not found in the GCEV_SERVICERESP event data"), false;
  if (protocol->value_size < 1 || protocol->value_buf[0] != IP_PROTOCOL_WITH_SERVICEID) return *id = kNoServiceId, true;
  const GC_PARM_DATA* service = gc_util_find_parm(block, IPSET_REG_INFO, IPPARM_REG_SERVICEID);
  if (!service || service->value_size < sizeof(int32_t))
    return GCERR(), Err_(234, "Service ID (set IPSET_REG_INFO, parm IPPARM_REG_SERVICEID) not found in the GCEV_SERVICERESP event data"), false;
  int32_t value = 0;
  std::memcpy(&value, service->value_buf, sizeof value);
  *id = value;
  return true;
}

}  // namespace

// The trunk holds one use of its board device.
bool CR4GcTrunk::BoardHandle(int* handle) {
  *handle = -1;
  if (m_boardHandle >= 0 && m_board && m_board->IsOpen()) return *handle = m_boardHandle, true;
  char board[kGcNameSize];
  if (!GcBoardName(m_devName, board, sizeof board))
    return GCGSERR(), Err(155, "Cannot parse DevName '%s' into a board-level name", m_devName);
  const bool ip = !strcasecmp(m_protocol, "H323") || !strcasecmp(m_protocol, "SIP");
  const std::string name = std::string(":N_") + board + ":P_" + (ip ? "IP" : m_protocol);
  CSharedDevice* shared = nullptr;
  if (!CSharedDeviceMgr::GetDevice(SHAREDDEV_GlobalCall, name, &shared) || !shared->GetHandle(handle)) return false;
  m_board = shared;
  m_boardHandle = *handle;
  return true;
}

// Ends this trunk's use of the registry's board device when the handle is
// that device's; any other handle is closed as it is.
bool CR4GcTrunk::CloseBoardHandle(int handle) {
  CCritSecLock lock(g_globalCallLock);
  if (m_board && m_board->IsOpen() && m_boardHandle == handle) {
    m_boardHandle = -1;
    return m_board->Close();
  }
  if (gc_Close(handle) != 0) return GCGSERR(), ApiErr(131);
  return true;
}

bool CR4GcTrunk::GetLinedevState(int type, int* value, bool* handled) {
  if (m_kind != kDm3) {
    if (gc_GetLinedevState(GetLineDevHandle(), type, value) != 0) return GCGSERR(), ApiErr(3);
    return true;
  }
  if (type == kLinedevStateBoard) {
    int board = -1;
    if (!BoardHandle(&board)) return false;
    if (gc_GetLinedevState(board, kLinedevStateBoard, value) != 0) return GCGSERR(), ApiErr(159);
    return true;
  }
  if (type == kLinedevStateLine) {
    if (gc_GetLinedevState(GetLineDevHandle(), kLinedevStateLine, value) != 0) return GCGSERR(), ApiErr(161);
    return true;
  }
  *handled = false;
  return OperationComplete(true);
}

bool CR4GcTrunk::SendSipNotify() {
  if (GetSubState() != DEVSUBSTATE_None)
    return GCGSERR(), Err(180, "SubState is %s, should be DEVSUBSTATE_None", DevSubStateToStr(GetSubState()));
  ForgetBorrowedBlock();
  int board = -1;
  if (!BoardHandle(&board)) return false;
  const bool ok = gc_Extension(kTargetBoard, board, kExtSipNotify, m_parmBlock, nullptr, kGcAsync) == 0;
  DeleteParmBlock();
  if (!ok) return GCGSERR(), ApiErr(181);
  return true;
}

// The request waits on the board device; the lock keeps its answer from
// being matched before the pending id is stored.
bool CR4GcTrunk::RequestService(int type, long board) {
  CCritSecLock lock(g_globalCallLock);
  if (GetSubState() != DEVSUBSTATE_None)
    return GCGSERR(), Err(200, "SubState is %s, should be DEVSUBSTATE_None", DevSubStateToStr(GetSubState()));
  if (!SetSubState(DEVSUBSTATE_R4GcReqServiceInProgress))
    return GCGSERR(), Err(204, "internal error: Cannot set DEVSUBSTATE_R4GcReqServiceInProgress");
  int& waits = ServiceWaits()[board];
  if (waits == 0) {
    if (sr_enbhdlr(board, GCEV_SERVICERESP, &CR4GcTrunk::GlobalBoardSrlDevGcHandler) < 0) {
      DeleteParmBlock();
      SetSubState(DEVSUBSTATE_None);
      return GCGSERR(), ApiErr(201);
    }
    if (sr_enbhdlr(board, GCEV_TASKFAIL, &CR4GcTrunk::GlobalBoardSrlDevGcHandler) < 0) {
      sr_dishdlr(board, GCEV_SERVICERESP, &CR4GcTrunk::GlobalBoardSrlDevGcHandler);
      DeleteParmBlock();
      SetSubState(DEVSUBSTATE_None);
      return GCGSERR(), ApiErr(202);
    }
  }
  ++waits;
  m_serviceBoard = board;
  unsigned long id = 0;
  const bool ok = gc_ReqService(type, board, &id, m_parmBlock, nullptr, kGcAsync) == 0;
  DeleteParmBlock();
  if (!ok) {
    EndServiceWait();
    SetSubState(DEVSUBSTATE_None);
    return GCGSERR(), ApiErr(170);
  }
  m_pendingService = id == 0 ? kNoServiceId : static_cast<long>(id);
  return SetAsyncCompletion();
}

// The trunk waits no more: the last trunk waiting on a board disables the
// board handler there.
void CR4GcTrunk::EndServiceWait() {
  CCritSecLock lock(g_globalCallLock);
  if (m_serviceBoard < 0) return;
  auto it = ServiceWaits().find(m_serviceBoard);
  if (it != ServiceWaits().end() && --it->second <= 0) {
    sr_dishdlr(m_serviceBoard, GCEV_SERVICERESP, &CR4GcTrunk::GlobalBoardSrlDevGcHandler);
    sr_dishdlr(m_serviceBoard, GCEV_TASKFAIL, &CR4GcTrunk::GlobalBoardSrlDevGcHandler);
    ServiceWaits().erase(it);
  }
  m_serviceBoard = -1;
}

// On the event pump's thread: the first trunk of the list that waits for
// the event's service id gets the event on its owner thread.
long CR4GcTrunk::GlobalBoardSrlDevGcHandler() {
  CSrlEvent event;
  METAEVENT& meta = event.Meta;
  if (gc_GetMetaEvent(&meta) != 0) return 0;
  event.Device = static_cast<int32_t>(meta.evtdev);
  event.Type = static_cast<int32_t>(meta.evttype);
  long length = meta.evtlen;
  if (length > CSrlEvent::kMaxData) {
    GCERR(), Warn_(230, "Evtlen=%ld > max=%d", length, CSrlEvent::kMaxData);
    length = CSrlEvent::kMaxData;
  }
  event.Length = static_cast<int32_t>(length);
  if (length > 0 && !meta.evtdatap)
    GCERR(), Warn_(231, "Evtlen=%ld but evtdatap=NULL", length);
  else if (length > 0)
    std::memcpy(event.Data, meta.evtdatap, static_cast<size_t>(length));
  long id = 0;
  if (meta.evttype != GCEV_TASKFAIL && meta.evttype != GCEV_SERVICERESP) {
    GCERR(), Warn_(229, "Unexpected event data for event 0x%lx in GlobalBoardSrlDevGcHandler", meta.evttype);
    return 0;
  }
  if (!ServiceIdOf(meta, &id)) return 0;
  CCritSecLock lock(g_globalCallLock);
  for (CR4GcTrunk* trunk : GcTrunkList()) {
    if (trunk->m_pendingService == 0 || trunk->m_pendingService != id) continue;
    trunk->m_pendingService = 0;
    CDev::StaticOnTechEvent(trunk, event);
    return 0;
  }
  GCERR(), Warn_(229, "Unexpected event data for event 0x%lx in GlobalBoardSrlDevGcHandler", meta.evttype);
  return 0;
}
