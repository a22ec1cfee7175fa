// The board devices' open and close calls go through the traced wrappers.
#include "sharedboardapi.h"

#include "vendor/cnf.h"
#include "vendor/gc.h"
#include "vendor/voice.h"

int BoardDxOpen(const char* name) { return dx_open(name, 0); }
int BoardDxClose(int dev) { return dx_close(dev); }
int BoardGcOpen(long* linedev, const char* name) { return gc_OpenEx(linedev, name, EV_SYNC, nullptr); }
int BoardGcClose(long linedev) { return gc_Close(linedev); }
int BoardGcStop() { return gc_Stop(); }
int BoardCnfOpen(const char* name) { return cnf_OpenEx(name, nullptr, nullptr, 0); }
int BoardCnfClose(int dev) { return cnf_Close(dev, nullptr); }
