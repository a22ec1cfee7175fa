// Readable texts of board events: the device's name and a description that
// names the event and adds what it tells (termination reason, call-progress
// result, error text, event data). They serve the "@D Dev" trace line and the
// layer's event records.
#pragma once
#include "vendorapi/trace.h"

// The event's description, cut to 'size' (callers give 1024 characters).
void GetEventText(long dev, long type, const void* data, char* text, int size);
// The device's name for an event, cut to 'size' and terminated.
void GetEventDeviceName(long dev, long type, char* name, int size);
// The name of a high-impedance channel of a call-logging event:
// "HiZ Chan %d Side %c %s 0x%x", or "HiZ Device" when it cannot be told.
void GetHiZDeviceName(long dev, long type, char* name, int size);
// "@D Dev ..." for one event when device-event lines are on.
void TraceDeviceEvent(void* unused, long dev, long type, const void* data);
// The device-event line of the event behind a handle (after sr_getevttype).
void TraceEventOfHandle(LOGWRITEF w, unsigned long evt_handle, long type);

// Texts used inside the descriptions.
const char* TermMaskToStr(unsigned long mask);
const char* PollTermMaskToStr(unsigned long mask);
const char* CallProgressResultToStr(long result);
const char* CstEventToStr(unsigned value);
const char* SignalBitsToStr(unsigned bits);
const char* CnfEventToStr(long type);
// The conference event's name, or null for a type that is none.
const char* FindCnfEventName(long type);
