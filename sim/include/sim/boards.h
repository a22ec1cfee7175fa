// Declarations of the board-device open and close functions of the voice,
// GlobalCall and conference libraries, as the device layer uses them.
#pragma once

extern "C" {
// Voice library: a handle >= 0, or -1.
int dx_open(const char* name, int oflags);
int dx_close(int dev);

// GlobalCall library: 0 on success, -1 on failure.
constexpr int EV_SYNC = 0x0001;
constexpr int EV_ASYNC = 0x8000;
int gc_OpenEx(long* linedev, const char* name, int mode, void* usrattr);
int gc_Close(long linedev);
int gc_Start(void* startp);
int gc_Stop();

// Conference library: a handle >= 0, or -1; cnf_Close 0 or -1.
int cnf_OpenEx(const char* name, void* rfu, void* usrattr, unsigned long mode);
int cnf_Close(int dev, void* rfu);
}
