// Scenario setters of the device status queries that event texts read.
#pragma once

extern "C" {
// Voice library (libdxxmt.so): termination mask and call-progress results.
void simdx_set_status(long dev, long termmsk, long cpterm, long cperror);
// Event library (libsrlmt.so): the text of the device's last error.
void simsrl_set_errmsg(long dev, const char* text);
}
