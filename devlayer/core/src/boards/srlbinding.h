// The event pump's view of the board event library: the current event of the
// calling thread (event handle 0) and the device attributes.
#pragma once
#include "vendor/gc.h"
#include "vendor/srl.h"

// Each returns the vendor's failure value when the function is missing.
int SrlEnableHandler(long dev, SRL_HANDLER handler);
int SrlDisableHandler(long dev, SRL_HANDLER handler);
long SrlEventDevice();
long SrlEventType();
long SrlEventLength();
void* SrlEventData();
long SrlLastError(long dev);
const char* SrlDeviceName(long dev);
int SrlMetaEvent(METAEVENT* meta);
