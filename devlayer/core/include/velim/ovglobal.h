// Small helpers shared across the device layer: guarded copies into caller
// buffers, arithmetic, time stamps and the thread-to-monitor registry. Their
// reports carry the base 207000.
#pragma once
#include <cstdint>

class CDevMonitor;

// Copies the whole string; false with a warning when the source is not
// readable, does not fit into size bytes with its terminator, or the
// destination is not writable. The destination is untouched on failure.
bool Ovstrcpy(char* dst, const char* src, int size);
// Stores length + 1 in *needed first; size 0 copies nothing; otherwise copies
// at most size characters, cutting and always terminating at dst[size - 1].
bool OvCopyString(const char* src, char* dst, int size, int* needed);
// Stores size in *copied; copies size bytes.
bool OvCopyBinary(const void* src, void* dst, int size, int* copied);

// The first registration of a thread stays; unregistering removes the
// calling thread's entry only when it holds this very monitor.
bool RegisterDevMonitorOnThread(CDevMonitor& monitor);
bool UnRegisterDevMonitorOnThread(CDevMonitor& monitor);
bool GetDevMonitorFromThread(CDevMonitor** monitor);

int GreatestCommonDivisor(int a, int b);
int LeastCommonMultiple(int a, int b);

// Current UTC time in 100-nanosecond units since 1601-01-01.
int64_t GetTimeStamp();
// Tenths of a second since a stamp.
int64_t ElapsedTenths(int64_t stamp);

// True when the profile was built by this build of the layer
// (REGID_VelimBuildDate equals GetVUXVersion()); otherwise a warning naming
// the client program and false. False without a message when the profile
// cannot be read.
bool VerifyProfileVersion(const char* programName);
