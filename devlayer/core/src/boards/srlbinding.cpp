#include "srlbinding.h"

#include "platform/dynlib.h"

namespace {

SrlApi Load() {
  SrlApi api;
  HMODULE srl = LoadLibrary("LIBSRLMT.DLL");
  if (!srl) srl = LoadLibrary("LIBSRL.DLL");
  BindProc(srl, "sr_enbhdlr", api.enbhdlr);
  BindProc(srl, "sr_dishdlr", api.dishdlr);
  BindProc(srl, "sr_getevtdev", api.getevtdev);
  BindProc(srl, "sr_getevttype", api.getevttype);
  BindProc(srl, "sr_getevtlen", api.getevtlen);
  BindProc(srl, "sr_getevtdatap", api.getevtdatap);
  BindProc(srl, "ATDV_LASTERR", api.lasterr);
  BindProc(srl, "ATDV_NAMEP", api.namep);
  BindProc(LoadLibrary("LIBGC.DLL"), "gc_GetMetaEvent", api.getMetaEvent);
  return api;
}

}  // namespace

const SrlApi& Srl() {
  static const SrlApi api = Load();
  return api;
}

int SrlEnableHandler(long dev, SRL_HANDLER h) { return Srl().enbhdlr ? Srl().enbhdlr(dev, EV_ANYEVT, h) : -1; }
int SrlDisableHandler(long dev, SRL_HANDLER h) { return Srl().dishdlr ? Srl().dishdlr(dev, EV_ANYEVT, h) : -1; }
long SrlEventDevice() { return Srl().getevtdev ? Srl().getevtdev(0) : -1; }
long SrlEventType() { return Srl().getevttype ? Srl().getevttype(0) : -1; }
long SrlEventLength() { return Srl().getevtlen ? Srl().getevtlen(0) : -1; }
void* SrlEventData() { return Srl().getevtdatap ? Srl().getevtdatap(0) : nullptr; }
long SrlLastError(long dev) { return Srl().lasterr ? Srl().lasterr(dev) : -1; }
const char* SrlDeviceName(long dev) { return Srl().namep ? Srl().namep(dev) : nullptr; }
int SrlMetaEvent(METAEVENT* meta) { return Srl().getMetaEvent ? Srl().getMetaEvent(meta) : -1; }
