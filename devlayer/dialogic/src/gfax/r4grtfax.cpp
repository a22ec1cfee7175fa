// CR4GrtFax: open and close with the process's SC-bus entry, reset,
// listening, and the channel's events polled from the technology timer.
#include "r4grtfax.h"

#include <algorithm>

#include "grtinternal.h"
#include "r4grtevent.h"
#include "velim/busutil.h"
#include "velim/critsec.h"
#include "velim/multicast.h"
#include "velim/routerinfo.h"

namespace {

// The channels open in this process and whether this layer entered the bus.
CStaticCritSec s_lock;
// Both variables are read and changed under s_lock, since channels may open and close on different
// threads.
int s_openCount = 0;
bool s_busEntered = false;

}  // namespace

CR4GrtFax::CR4GrtFax() = default;

CR4GrtFax::~CR4GrtFax() { CloseChannel(); }

bool CR4GrtFax::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  static TRouterInfoFactory<CScBusRouterInfo> s_factory;
  *factory = &s_factory;
  return true;
}

bool CR4GrtFax::GetRouterInfoFactory(CRouterInfoFactory** factory) { return GetClassRouterInfoFactory(factory); }

// The channel is started before the bus is entered, and m_channel is set last. An open that fails
// therefore leaves m_channel at 0, and CloseChannel has nothing to undo.
bool CR4GrtFax::DoOpen() {
  int channel = 0;
  if (!GetDevInt(REGID_SubDevIndex, &channel)) return false;
  if (grtInit(channel, channel, kGrtInitMode) != 0) return GRTERR(), ApiErr(2);
  {
    CCritSecLock lock(s_lock);
    // The first open enters the bus for the whole process. The flag is set only on success, so
    // after a failure the next open tries again.
    if (s_openCount == 0 && !s_busEntered) {
      if (ScBusEnter() != 0) {
        // Stops the channel that grtInit has just started, as CloseChannel will not do it while
        // m_channel is 0.
        grtStop(channel, channel);
        return GRTERR(), Err(1, "GammaScEnter: cannot start Gamma Sc Bus");
      }
      s_busEntered = true;
    }
    gfqClearRec(&m_record);
    ++s_openCount;
  }
  m_channel = channel;
  m_open = true;
  return SetState(DEVSTATE_Idle, true, "R4GrtFax", __LINE__);
}

// The last channel of the process leaves the bus.
void CR4GrtFax::CloseChannel() {
  // Channel 0 stands for not open, which makes the destructor's call after DoClose a no-op.
  if (m_channel == 0) return;
  ScBusUnlisten(m_channel);
  grtStop(m_channel, m_channel);
  KillTechTimer(kGrtPollTimer);
  gfqClearRec(&m_record);
  m_channel = 0;
  CCritSecLock lock(s_lock);
  // Only a channel that was counted in DoOpen may lower the count; with two channels open the
  // first close takes it from 2 to 1 and the bus stays entered.
  if (m_open) {
    if (s_openCount == 0)
      GRTERR(), Warn(17, "OpenCount = 0 before Close");
    else
      --s_openCount;
  }
  m_open = false;
  if (s_openCount == 0 && s_busEntered) {
    ScBusExit();
    s_busEntered = false;
  }
}

bool CR4GrtFax::DoClose() {
  CloseChannel();
  return SetState(DEVSTATE_Closed, true, "R4GrtFax", __LINE__);
}

// Restarts the channel in the mode DoOpen used, with the poll timer stopped first. The bus entry
// and the open count are not touched.
bool CR4GrtFax::DoReset() {
  KillTechTimer(kGrtPollTimer);
  grtStop(m_channel, m_channel);
  grtInit(m_channel, m_channel, kGrtInitMode);
  return SetState(DEVSTATE_Idle, true, "R4GrtFax", __LINE__);
}

bool CR4GrtFax::DoAbort() { return GRTERR(), Err(21, "Abort operation is currently not supported"); }

bool CR4GrtFax::DoListen(TECHTYPE tech, int index) {
  CRouterInfo* info = nullptr;
  if (!GetRouterInfo(&info)) return false;
  auto* sc = dynamic_cast<CScBusRouterInfo*>(info);
  if (!sc) return GRTERR(), Err(14, "RouterInfo not SC Bus");
  // The transmit slot of the other device is looked up through the router info; this channel then
  // listens to that single slot, hence the count of 1 in slots.
  int slot = -1;
  if (!sc->GetScBusTransmitSlot(tech, index, &slot)) return false;
  int32_t ts = slot;
  SC_TSINFO slots{1, &ts};
  if (const int r = ScBusListen(m_channel, &slots); r != 0) return GRTERR(), Err(15, "GammaListen() failed with code %d", r);
  return OperationCompleteListen(true);
}

bool CR4GrtFax::DoUnlisten() {
  if (ScBusUnlisten(m_channel) != 0) return GRTERR(), ApiErr(16);
  return OperationCompleteUnlisten(true);
}

bool CR4GrtFax::OnTechTimer(int timer) {
  if (timer != kGrtPollTimer) return true;
  return PollEvents();
}

// Drains the channel's queue; the timer runs on until the termination.
bool CR4GrtFax::PollEvents() {
  for (;;) {
    // A fresh record for each round, so nothing of the previous event remains in it. An empty
    // queue is the normal way out of the loop; another nonzero code is reported as a failure.
    GRT_EVENT event{};
    const int r = grtGetEvent(m_channel, 0, &event);
    if (r == kGrtQueueEmpty) return true;
    if (r != 0) return GRTERR(), Err(23, "Fax failed with code=%d.", r);
    if (!OnTechEvent(CR4GrtEvent(event))) return false;
  }
}

bool CR4GrtFax::DoEventNotify(const CEvent& event) {
  // Multicast events are accepted without any action; they carry no library record.
  if (dynamic_cast<const CMulticastEvent*>(&event)) return true;
  auto* grt = dynamic_cast<const CR4GrtEvent*>(&event);
  if (!grt) return GRTERR(), Err(3, "Event pointer is NULL");
  // The event arrives const, while Record and the library's processing calls need a writable one,
  // so they work on a local copy that lives until this method returns.
  CR4GrtEvent copy;
  copy.CopyFrom(*grt);
  GRT_EVENT record = copy.Record();
  switch (record.event_type) {
    case GRT_CALL_TERM:
      return OnCallTermination(record);
    case GRT_RECV_DIS: {
      unsigned char data[kGrtDataSize] = {};
      // What the library copies out is dropped; just its result is kept, readable as
      // REGID_R4GrtLastError.
      m_lastError = grtProcessRecvDISEvent(&record, data);
      return true;
    }
    case GRT_RECV_DCS: {
      unsigned char data[kGrtDataSize] = {};
      m_lastError = grtProcessRecvDCSEvent(&record, data);
      return true;
    }
    case GRT_INFO_EXCHANGE: {
      GRT_INFO_DATA info{};
      m_lastError = grtProcessInfoEvent(&record, &info);
      // The precision of 21 bounds the read from rcsid, and the last of the 22 bytes is left for
      // the NUL.
      if (m_lastError == 0) std::snprintf(m_remoteId, sizeof m_remoteId, "%.*s", kIdSize - 1, info.rcsid);
      return true;
    }
    case GRT_PAGE_BREAK:
      return true;
    default:
      GRTERR(), Err(18, "Unexpected event type=%d\n", record.event_type);
      return ResetOnBadState("%s", "");
  }
}

// The page count kept is the one DoGetPageCount reports: the larger of the
// record's two counts (the pages of whichever way the fax went).
bool CR4GrtFax::OnCallTermination(GRT_EVENT& event) {
  // Fills m_record with the outcome of the fax. If this fails, the remote id and the page count
  // keep their values and the failure code itself becomes the status.
  const int processed = grtProcessCallTermEvent(&event, &m_record);
  int status = processed;
  if (processed != 0) {
    GRTERR(), ApiErr(5);
  } else {
    std::snprintf(m_remoteId, sizeof m_remoteId, "%.*s", static_cast<int>(sizeof m_record.received_csid),
                  m_record.received_csid);
    m_pages = std::max<int>(m_record.items_sent, m_record.items_received);
    status = m_record.status;
    if (status != 0) GRTERR(), Err(4, "Fax failed with code=%d.", status);
  }
  // Reached on success and failure alike: the termination ends the operation, so polling stops and
  // the channel goes to Idle, with the success flag false for a nonzero status.
  KillTechTimer(kGrtPollTimer);
  m_lastError = status;
  return SetState(DEVSTATE_Idle, status == 0, "R4GrtFax", __LINE__);
}
