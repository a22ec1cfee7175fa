// The GammaFax library's SC-bus functions and its remote request.
#pragma once

#include "vendor/scbus.h"

extern "C" {

// Remote request codes of gfdRemoteRequest.
constexpr int GFDLISTEN = 28100;
constexpr int GFDUNLISTEN = 28101;
constexpr int GFDGETTIMESLOT = 28102;
constexpr int GFDSCENTER = 28103;
constexpr int GFDSCEXIT = 28104;

// 0 on success.
int gl_scenter();
int gl_scexit();
int gl_getxmitslot(int dev, SC_TSINFO* slots);
int gl_listen(int dev, SC_TSINFO* slots);
int gl_unlisten(int dev);
// Asks the fax driver to act for this process; 0 on success, the request's
// answer (a transmit slot for GFDGETTIMESLOT) in *result.
int gfdRemoteRequest(int unit, int dev, int request, int value1, int value2, void* buffer, int size, int* result);
}
