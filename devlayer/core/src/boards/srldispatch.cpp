/*
 * Turns the vendor library's current event into a CSrlEvent on the stack and hands it to one
 * attachment's callback. ToAttachment filters by the wanted types, picks one of three readers by
 * bits of the type, and calls the callback only if the reader succeeds. The readers query the
 * current event afresh for each attachment, so they must run while the library's handler is still
 * active. Data beyond 64 bytes is cut with a warning, not refused.
 */
#include "srldispatch.h"

#include <algorithm>
#include <cstring>

#include "srlbinding.h"
#include "vendorapi/trace.h"

namespace {

#define R4ERR() ErrStore("r4srldev", __LINE__)

bool Wanted(const SrlNotify& record, int type) {
  if (record.count <= 0) return true;
  return std::find(record.types, record.types + record.count, type) != record.types + record.count;
}

bool IsErrorEvent(int type) { return type == 5 || type == 0x89 || type == 0xA3 || type == 0x20F0; }

// Turns the trace flags saved by SetLogNone back on.
void RestoreLog(int flags) {
  SetLogExit(flags & LOG_EXIT);
  SetLogOnEntry(flags & LOG_ONENTRY);
  SetLogStructs(flags & LOG_STRUCTS);
  SetLogEvents(flags & LOG_EVENTS);
}

// Copies at most 64 bytes of the vendor's data; the length is cut first.
void CopyData(CSrlEvent& event, const void* data) {
  if (event.Length > 0 && data) std::memcpy(event.Data, data, event.Length);
}

// Limits only the upper end: 100 becomes 64, while -1 stays -1 and is then skipped by the length
// test in CopyData.
int CutLength(long length) {
  return static_cast<int>(std::min<long>(length, CSrlEvent::kMaxData));
}

}  // namespace

void SrlDispatch::ToAttachment(const SrlNotify& record) {
  int type = static_cast<int>(SrlEventType());
  if (!Wanted(record, type)) return;
  CSrlEvent event;
  bool ok;
  // The 0x800 bit is tested first, so a type with that bit and both top bits is still read as a
  // GlobalCall event. Type 0xC00A lacks it and goes to ReadConference; 0x89 has none of these bits
  // and goes to ReadPlain.
  if (type & 0x800)
    ok = ReadGlobalCall(event);
  else if ((type & 0xC000) == 0xC000)
    ok = ReadConference(event, type);
  else
    ok = ReadPlain(event, type);
  CR4SrlDev* dev = record.dev;
  // Detach clears the callback before it removes the record, so a record found here may have none.
  if (ok && dev->m_callback) dev->m_callback(dev->m_user, event);
}

bool SrlDispatch::ReadGlobalCall(CSrlEvent& event) {
  // Meta keeps the library's own extension pointer. OwnsExtension stays false, so the event's
  // destructor does not free it.
  if (SrlMetaEvent(&event.Meta) != 0) return R4ERR(), ApiErr_(15, "");
  event.Device = static_cast<int>(event.Meta.evtdev);
  event.Type = static_cast<int>(event.Meta.evttype);
  event.LastError = 0;
  long length = event.Meta.evtlen;
  if (length > CSrlEvent::kMaxData) R4ERR(), Warn_(16, "Evtlen=%ld > max=%d", length, CSrlEvent::kMaxData);
  event.Length = CutLength(length);
  if (event.Length > 0 && !event.Meta.evtdatap) R4ERR(), Warn_(17, "Evtlen=%d but evtdatap=NULL", event.Length);
  CopyData(event, event.Meta.evtdatap);
  return true;
}

bool SrlDispatch::ReadConference(CSrlEvent& event, int type) {
  event.Type = type;
  event.Device = static_cast<int>(SrlEventDevice());
  long length = SrlEventLength();
  if (length > CSrlEvent::kMaxData)
    R4ERR(), Warn_(21, "sr_getevtlen=%ld > max %d", length, CSrlEvent::kMaxData);
  event.Length = CutLength(length);
  event.LastError = static_cast<int>(SrlLastError(event.Device));
  void* data = SrlEventData();
  if (event.Length > 0 && !data) R4ERR(), Warn_(14, "sr_getevtlen(0)=%ld but sr_getevtdatap(0)=NULL", length);
  CopyData(event, data);
  // The record in Data points at a list held elsewhere, so the event takes its own copy before
  // delivery. If that fails, the event is not delivered.
  if (CSrlEvent::IsCnfListType(type) && !event.DuplicateCnfList()) {
    bool eventInfo = (type & 0xFF) == 0x0A || (type & 0xFF) == 0x0B;
    return R4ERR(), eventInfo ? Err_(23, "Out of memory allocating CNF_EVENT_INFO data")
                              : Err_(22, "Out of memory allocating CNF_ACTIVE_TALKER_INFO data");
  }
  return true;
}

bool SrlDispatch::ReadPlain(CSrlEvent& event, int type) {
  // Tracing is off just for the device and length queries. It is restored before the last-error
  // and data calls, which follow the saved flags again.
  int saved = SetLogNone();
  event.Type = type;
  event.Device = static_cast<int>(SrlEventDevice());
  long length = SrlEventLength();
  RestoreLog(saved);
  event.LastError = IsErrorEvent(type) ? static_cast<int>(SrlLastError(event.Device)) : 0;
  if (length > CSrlEvent::kMaxData) R4ERR(), Warn_(13, "sr_getevtlen=%ld > max", length);
  event.Length = CutLength(length);
  void* data = SrlEventData();
  if (event.Length > 0 && !data) R4ERR(), Warn_(25, "sr_getevtlen(0)=%ld but sr_getevtdatap(0)=NULL", length);
  CopyData(event, data);
  return true;
}
