// The event pump's calls of the event library go through the traced wrappers.
#include "srlbinding.h"

#include "platform/dynlib.h"

namespace {

// Returns a pointer to gc_GetMetaEvent, looked up on the first call and kept from then on. It can
// be null, so SrlMetaEvent tests it and answers -1.
int (*MetaEventFn())(METAEVENT*) {
  static const auto fn = [] {
    int (*f)(METAEVENT*) = nullptr;
    BindProc(LoadLibrary("LIBGC.DLL"), "gc_GetMetaEvent", f);
    return f;
  }();
  return fn;
}

}  // namespace

// One handler takes every event type of the device. SrlDisableHandler passes the same EV_ANYEVT,
// so it needs the same device and handler to undo this call.
int SrlEnableHandler(long dev, SRL_HANDLER h) { return sr_enbhdlr(dev, EV_ANYEVT, h); }
int SrlDisableHandler(long dev, SRL_HANDLER h) { return sr_dishdlr(dev, EV_ANYEVT, h); }
long SrlEventDevice() { return sr_getevtdev(0); }
long SrlEventType() { return sr_getevttype(0); }
long SrlEventLength() { return sr_getevtlen(0); }
void* SrlEventData() { return sr_getevtdatap(0); }
long SrlLastError(long dev) { return ATDV_LASTERR(dev); }
const char* SrlDeviceName(long dev) { return ATDV_NAMEP(dev); }
int SrlMetaEvent(METAEVENT* meta) { return MetaEventFn() ? MetaEventFn()(meta) : -1; }
