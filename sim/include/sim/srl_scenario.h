// In-process control of the simulated event library for tests: inject events,
// name devices, inspect registrations. Exported by libsrlmt.so.
#pragma once
#include "vendor/gc.h"
#include "vendor/srl.h"

extern "C" {
// Queues an event; 'data' (len bytes) is copied. False when len < 0.
bool simsrl_post(long dev, long type, const void* data, long len);
// Queues a GlobalCall event; the record (not what it points to) is copied.
bool simsrl_post_gc(const METAEVENT* meta);
void simsrl_set_lasterr(long dev, long err);
void simsrl_set_name(long dev, const char* name);
// Handlers registered for exactly this device.
int simsrl_handler_count(long dev);
// Waits until every queued event was handled (thread mode); false on time-out.
bool simsrl_drain(long timeoutMs);
// Events handled so far (by any handler, in either mode).
long simsrl_dispatched();
// The current event's meta record, or null (for the GlobalCall library).
const METAEVENT* simsrl_current_meta();
// Back to the initial state: no handlers, no events, thread mode.
void simsrl_reset();
}
