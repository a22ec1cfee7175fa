// The event pump's calls of the event library go through the traced wrappers.
#include "srlbinding.h"

int SrlEnableHandler(long dev, SRL_HANDLER h) { return sr_enbhdlr(dev, EV_ANYEVT, h); }
int SrlDisableHandler(long dev, SRL_HANDLER h) { return sr_dishdlr(dev, EV_ANYEVT, h); }
long SrlEventDevice() { return sr_getevtdev(0); }
long SrlEventType() { return sr_getevttype(0); }
long SrlEventLength() { return sr_getevtlen(0); }
void* SrlEventData() { return sr_getevtdatap(0); }
long SrlLastError(long dev) { return ATDV_LASTERR(dev); }
const char* SrlDeviceName(long dev) { return ATDV_NAMEP(dev); }
int SrlMetaEvent(METAEVENT* meta) { return gc_GetMetaEvent(meta); }
