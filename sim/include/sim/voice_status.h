// Device status queries of the voice and event libraries that event texts
// read, with their scenario setters.
#pragma once

extern "C" {
// Voice library (libdxxmt.so): termination mask and call-progress results.
long ATDX_TERMMSK(long dev);
long ATDX_CPTERM(long dev);
long ATDX_CPERROR(long dev);
void simdx_set_status(long dev, long termmsk, long cpterm, long cperror);
// Event library (libsrlmt.so): the text of the device's last error.
const char* ATDV_ERRMSGP(long dev);
void simsrl_set_errmsg(long dev, const char* text);
}
