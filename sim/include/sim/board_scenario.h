// In-process control of the simulated board devices (exported by libsrlmt.so,
// which names every device for ATDV_NAMEP).
#pragma once

extern "C" {
// A new handle named 'name'; -1 when the scenario makes the name fail.
long simsrl_open_device(const char* name);
// 0, or -1 for a handle that is not open.
int simsrl_close_device(long dev);
// Opens of 'name' now not closed; and since the last reset (simsrl_reset).
int simsrl_open_now(const char* name);
int simsrl_opens_total(const char* name);
// Opens of 'name' fail from now on (true) or succeed again.
void simsrl_fail_open(const char* name, bool fail);
// gc_Stop calls since the library was loaded (exported by libgc.so).
int simgc_stops();
// Forgets every device (part of simsrl_reset).
void simsrl_reset_devices();
}
