// Shared by the sources of the high-impedance trunk.
#pragma once
#include "velim/errors.h"

#define HZERR() ErrStore("R4HizTrunk", __LINE__)

class CR4HizTrunk;

namespace hiz {
// Size of the open name kept as a handle's user attribute.
constexpr int kAttrSize = 129;
// The call-logging message event and the bits of its first data word.
constexpr long kMessageEvent = 0x3001;
constexpr unsigned kFirstMessage = 0x01;
constexpr unsigned kLastMessage = 0x08;
constexpr unsigned kWrongFirstMessage = 0x20;

// Under R4GcLibraries::Lock(): the handle of a board pair (opened and its
// handler enabled on first use), the device map, the open count.
bool AttachHandle(const char* openName, int* handle);
bool AddDevice(int index, CR4HizTrunk* dev);
bool RemoveDevice(int index);
int& OpenCount();
// With no trunk left: the map must be empty; closes every handle.
void TearDown();
}  // namespace hiz
