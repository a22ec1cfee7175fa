// The GlobalCall library's call information: information elements and
// messages, the calling number, call progress, call and signalling
// information, billing, the network's call reference and the answers to a
// hold or retrieve the network asks for.
#include <cstring>

#include "gc/gc_export.h"
#include "vendor/gc.h"

using namespace simboard;
using namespace simboard::gclib;

namespace {

// The element bytes of a block, or an error: a block missing its element
// part, or holding more than an element block can carry.
int ElementsOf(const GC_IE_BLK* block, const IE_BLK** out) {
  if (!block || !block->cclib) return kErrBadParm;
  if (block->cclib->length > GC_MAXLEN_IEDATA) return kErrBadParm;
  *out = block->cclib;
  return 0;
}

}  // namespace

extern "C" {

int gc_SetInfoElem(long linedev, GC_IE_BLK* iep) {
  const IE_BLK* block = nullptr;
  if (int e = ElementsOf(iep, &block)) return Fail(e);
  return OnLine(linedev, [&](GcLine& l, Access&) { return l.SetInfoElem(*block); });
}

int gc_GetInfoElem(long linedev, GC_IE_BLK* iep) {
  if (!iep || !iep->cclib) return Fail(kErrBadParm);
  return OnLine(linedev, [&](GcLine& l, Access&) { return l.GetInfoElem(iep->cclib); });
}

int gc_SndMsg(long linedev, long crn, int msg_type, GC_IE_BLK* sndmsgp) {
  const IE_BLK* block = nullptr;
  if (sndmsgp)
    if (int e = ElementsOf(sndmsgp, &block)) return Fail(e);
  return OnLine(linedev, [&](GcLine& l, Access&) {
    return l.OwnsCrn(crn) ? l.SendMessage(msg_type, block) : kErrBadCrn;
  });
}

int gc_SetCallingNum(long linedev, char* calling_num) {
  return OnLine(linedev, [&](GcLine& l, Access&) { return l.SetCallingNum(calling_num); });
}

int gc_CallProgress(long crn, int indicator) {
  return OnCall(crn, [&](GcLine& l, Access&) { return l.CallProgress(indicator); });
}

int gc_GetCallInfo(long crn, int info_id, void* valuep) {
  if (!valuep) return Fail(kErrBadParm);
  return OnCall(crn, [&](GcLine& l, Access&) { return l.GetCallInfo(info_id, valuep); });
}

int gc_GetSigInfo(long linedev, char* valuep, int info_id, METAEVENT* metaeventp) {
  if (!valuep || !metaeventp || metaeventp->linedev != linedev) return Fail(kErrBadParm);
  return OnLine(linedev, [&](GcLine& l, Access&) { return l.SigInfo(info_id, valuep); });
}

int gc_SetBilling(long crn, int rate_type, void* ratep, unsigned long mode) {
  int32_t rate = 0;
  if (ratep) std::memcpy(&rate, ratep, sizeof rate);
  return OnCall(crn, [&](GcLine& l, Access&) { return l.SetBilling(rate_type, rate, mode == EV_ASYNC); });
}

int gc_GetNetCRV(long crn, int* netcrvp) {
  if (!netcrvp) return Fail(kErrBadParm);
  return OnCall(crn, [&](GcLine& l, Access&) { return *netcrvp = l.NetworkCrv(), 0; });
}

int gc_CRN2LineDev(long crn, long* linedevp) {
  if (!linedevp) return Fail(kErrBadParm);
  return OnCall(crn, [&](GcLine& l, Access&) { return *linedevp = l.Handle(), 0; });
}

int gc_HoldACK(long crn) {
  return OnCall(crn, [](GcLine& l, Access&) { return l.AnswerHold(false, true, 0); });
}
int gc_HoldRej(long crn, int cause) {
  return OnCall(crn, [&](GcLine& l, Access&) { return l.AnswerHold(false, false, cause); });
}
int gc_RetrieveAck(long crn) {
  return OnCall(crn, [](GcLine& l, Access&) { return l.AnswerHold(true, true, 0); });
}
int gc_RetrieveRej(long crn, int cause) {
  return OnCall(crn, [&](GcLine& l, Access&) { return l.AnswerHold(true, false, cause); });
}
}
