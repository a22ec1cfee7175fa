// Shared by the sources of the voice channel device.
#pragma once
#include <functional>

#include "velim/errors.h"

class CR4DxMedia;

#define DXERR() ErrStore("R4DxMedia", __LINE__)
#define DXGSERR() ErrStore("R4DxMediaGS", __LINE__)

constexpr const char* kDxDisabled = "This Resource is disabled";
constexpr int kDxEventTypes[] = {0x86, 0x81, 0x8A, 0x84, 0x85, 0x82, 0x83, 0x89};
constexpr unsigned kDxDigitEventMask = 0x80;
constexpr unsigned kDxDefaultEventMask = 0x59;
constexpr int kDxMaxCountedDigits = 31;

// Device ids for the user-I/O routines: one per live device.
int DxRegisterDevice(CR4DxMedia* dev);
void DxUnregisterDevice(int id);
// Runs 'fn' on the device of 'id' under that device's lock; 'missing' when none.
int DxWithDevice(int id, int missing, const std::function<int(CR4DxMedia&)>& fn);
