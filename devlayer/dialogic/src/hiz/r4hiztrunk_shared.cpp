// The process-wide side of the high-impedance trunks: the call-logging
// handles of the board pairs, the map from channel to device, and the
// handler that reads each logged message on the event thread and routes it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <strings.h>
#include <vector>

#include "hizevent.h"
#include "hizinternal.h"
#include "r4gclibraries.h"
#include "r4hiztrunk.h"
#include "vendor/calllog.h"
#include "vendor/srl.h"
#include "vendor/t1e1.h"
#include "vendorapi/trace.h"

// The function-local static is built on first use, so callers do not depend on the initialization
// order of other sources. Route holds this lock while it looks up a device and delivers to it.
CStaticCritSec& R4GcLibraries::Lock() {
  static CStaticCritSec lock;
  return lock;
}
bool R4GcLibraries::started = false;
int R4GcLibraries::gcTrunksOpen = 0;

namespace {

constexpr int kChannelTextSize = 64;
constexpr int kT1Channels = 24;
constexpr int kE1GapChannel = 16;
// While this bit is set in the API log mask, OnLoggedMessage leaves logging on during its reads.
constexpr int kStructureDumps = 0x04;

// Holds one handle per distinct open name. It is created by the first successful cl_Open and freed
// by TearDown, so null means that nothing is open.
std::vector<int>* g_handles = nullptr;
// Keyed by board x 256 + channel. The map does not own the devices: TearDown deletes the map and
// leaves them alone.
std::map<int, CR4HizTrunk*>* g_devices = nullptr;
int g_openCount = 0;

long OnLoggedMessage();

// The attribute is the open name that OpenHandle allocated for the handle. A failed query and an
// unset attribute both give null.
const char* AttrOf(int handle) {
  void* attr = nullptr;
  if (cl_GetUsrAttr(handle, &attr) != 0) return nullptr;
  return static_cast<const char*>(attr);
}

// The result says whether the search worked, not whether it found something: with no match it
// returns true and leaves -1 in 'found'.
bool FindHandle(const char* openName, int* found) {
  *found = -1;
  if (!g_handles) return true;
  try {
    for (int handle : *g_handles) {
      void* attr = nullptr;
      if (cl_GetUsrAttr(handle, &attr) != 0) return HZERR(), ApiErr_(7, "");
      if (!attr) return HZERR(), Err_(8, "IsDevAlreadyOpened: no attribute set for CL device %s", openName);
      if (strcasecmp(static_cast<const char*>(attr), openName) == 0) return *found = handle, true;
    }
  } catch (const std::exception&) {
    return HZERR(), Err_(6, "CR4HizTrunk::IsDevAlreadyOpened error accessing list of hiz handles.");
  }
  return true;
}

bool OpenHandle(const char* openName, int* handle) {
  // The name is copied to the heap because it stays attached to the handle as its user attribute,
  // read later by FindHandle and Route. TearDown frees it.
  char* attr = new (std::nothrow) char[hiz::kAttrSize];
  if (!attr) return HZERR(), Err_(50, "Can't allocate memory for cl_Open user attribute (%s)", openName);
  std::snprintf(attr, hiz::kAttrSize, "%s", openName);
  long h = -1;
  if (cl_Open(&h, attr, attr) != 0) {
    delete[] attr;
    return HZERR(), Err_(9, "Can't open %s", openName);
  }
  // Takes the steps back in reverse and returns false, so a failing line can report its error and
  // end with undo(). The attribute is freed last, once the handle no longer refers to it.
  auto undo = [&] {
    sr_dishdlr(h, EV_ANYEVT, &OnLoggedMessage);
    cl_Close(static_cast<int>(h));
    delete[] attr;
    return false;
  };
  if (sr_enbhdlr(h, EV_ANYEVT, &OnLoggedMessage) != 0) return HZERR(), Err_(10, "Can't enable handler for %s", openName), undo();
  if (!g_handles) g_handles = new (std::nothrow) std::vector<int>;
  if (!g_handles) return HZERR(), Err_(24, "Cannot create HIZHANDLES list, new failed"), undo();
  try {
    g_handles->push_back(static_cast<int>(h));
  } catch (const std::exception&) {
    return HZERR(), Err_(20, "Exception thrown accessing hiz list"), undo();
  }
  *handle = static_cast<int>(h);
  return true;
}

// The channel's device index as the handler computes it: on an E1 span
// (more than 24 channels) the time slots above 16 are one above their channel.
bool HandlerIndex(const char* openName, int channel, int* index) {
  if (!CR4HizTrunk::DeviceIndex(openName, channel, index, true)) return false;
  // The division recovers the board from the index. For board 2, channel 17 the index is 529 and
  // 529 / 256 is 2; on an E1 span the index then drops to 528.
  const int board = *index / 256;
  char name[32];
  std::snprintf(name, sizeof name, "dtiB%d", board);
  const int dev = dt_open(name, 0);
  if (dev < 0) return HZERR(), Err_(36, "Can't open %s for testing if E1", name);
  const long channels = ATDV_SUBDEVS(dev);
  // Closed before the count is checked, so the failing path does not leak the board handle.
  dt_close(dev);
  if (channels < 0) return HZERR(), Err_(37, "Can't open get nr of channels on %s for testing if E1", name);
  if (channels > kT1Channels && channel > kE1GapChannel) --*index;
  return true;
}

// Reads the message into 'event'; false when any read fails (dropped).
bool ReadMessage(int dev, CL_EVENTDATA* data, CHizEvent* event) {
  long transaction = -1, reference = 0, message = 0;
  int stateIndex = 0, source = 0;
  char stateName[64] = {};
  if (cl_GetTransactionDetails(dev, &transaction, data, &reference, &stateIndex, stateName, sizeof stateName) != 0)
    return false;
  // Stored before the remaining reads, so the caller can release the transaction even if one of
  // them fails.
  event->Transaction = static_cast<int32_t>(transaction);
  event->TransactionValue = static_cast<int32_t>(reference);
  // The chain stops at the first failing read. The assignment in the middle yields true through
  // the comma, so a message value of 0 does not end it.
  return cl_GetMessageDetails(dev, &message, data, &source, event->MessageName, CHizEvent::kMessageNameSize,
                              event->MessageText, CHizEvent::kMessageTextSize) == 0 &&
         (event->MessageValue = static_cast<int32_t>(message), true) &&
         cl_GetCalled(dev, data, event->Called, CHizEvent::kNumberSize) == 0 &&
         cl_GetCalling(dev, data, event->Calling, CHizEvent::kNumberSize) == 0;
}

// Hands the event to its channel's device; false when it has none.
bool Route(int dev, const CHizEvent& event) {
  const char* openName = AttrOf(dev);
  if (!openName) return HZERR(), Err_(34, "Bad HizOpenName associated with handle %d", dev);
  int index = 0;
  if (!HandlerIndex(openName, event.Device, &index)) return false;
  // Taken after HandlerIndex, which opens a board device, and held through the delivery, so that
  // code changing the map under the same lock cannot remove the device in between.
  CCritSecLock lock(R4GcLibraries::Lock());
  if (!g_devices) return HZERR(), Err_(38, "No Map to get device with index %d(%s)", index, openName);
  auto it = g_devices->find(index);
  if (it == g_devices->end()) return HZERR(), Err_(39, "Can't get hiz trunk instance for handle %d", dev);
  return CDev::StaticOnTechEvent(it->second, event);
}

// On the event thread, for every event of an enabled handle. A message that
// cannot be read or routed is dropped; its transaction is released all the
// same, as nobody will follow that call.
long OnLoggedMessage() {
  if (sr_getevttype(0) != hiz::kMessageEvent) return 0;
  const int dev = static_cast<int>(sr_getevtdev(0));
  auto* data = static_cast<CL_EVENTDATA*>(sr_getevtdatap(0));
  // The event must hold at least the two 32-bit words copied below: the flag mask and the message
  // side that OnMessage stores.
  if (!data || sr_getevtlen(0) < static_cast<long>(2 * sizeof(uint32_t)))
    return HZERR(), Warn_(30, "Error getting CL_EVENTDATA for dev %d", dev), 0;
  uint32_t words[2];
  std::memcpy(words, data, sizeof words);
  if (words[0] & hiz::kWrongFirstMessage) return HZERR(), Warn_(43, "Wrong first message for handle %d, ignored", dev), 0;
  char channelText[kChannelTextSize] = {};
  if (cl_GetChannel(dev, data, channelText, sizeof channelText) != 0)
    return HZERR(), Err_(40, "Can't get channel number for the event, cl_GetChannel failed"), 0;
  // Text that is not a number gives 0, which the next line rejects along with negative channels.
  const int channel = std::atoi(channelText);
  if (channel <= 0) return HZERR(), Err_(33, "Bad channel number returned from cl_GetChannel"), 0;
  CHizEvent event;
  event.EventType = static_cast<int32_t>(hiz::kMessageEvent);
  event.Device = channel;
  event.LastError = static_cast<int32_t>(ATDV_LASTERR(dev));
  std::memcpy(event.EventData, words, sizeof words);
  // The log setting is put back before Route, so only the reads are silenced and whatever the
  // device calls is logged as usual.
  const int saved = GetDialogicAPILog();
  if (!(saved & kStructureDumps)) SetLogNone();
  const bool read = ReadMessage(dev, data, &event);
  SetDialogicAPILog(saved);
  const bool routed = read && Route(dev, event);
  // A transaction is kept between messages of a call that is being followed. It is released on the
  // call's last message, or at once when this message could not be read or routed; -1 means there
  // is none to release.
  if (event.Transaction != -1 && (!routed || (words[0] & hiz::kLastMessage)))
    cl_ReleaseTransaction(dev, event.Transaction);
  return 0;
}

}  // namespace

bool CR4HizTrunk::DeviceIndex(const char* openName, int channel, int* index, bool fromHandler) {
  const char* at = std::strstr(openName, "U_dtiB");
  if (!at) return HZERR(), Err_(fromHandler ? 31 : 14, "Can't create dev index- bad hiz open name %s", openName);
  // The searched text is six characters long, so the number starts at at + 6 and atoi stops at the
  // first non-digit. "U_dtiB3" with channel 5 gives 3 x 256 + 5 = 773. Missing digits give 0,
  // which is refused.
  const int board = std::atoi(at + 6);
  if (board == 0)
    return HZERR(), Err_(fromHandler ? 32 : 15, "Can't create dev index- bad board number in %s", openName);
  *index = board * 256 + channel;
  return true;
}

namespace hiz {

// Trunks with the same open name share one handle. A failed search ends here rather than counting
// as not found, which could open the pair twice.
bool AttachHandle(const char* openName, int* handle) {
  int found = -1;
  if (!FindHandle(openName, &found)) return false;
  if (found != -1) return *handle = found, true;
  return OpenHandle(openName, handle);
}

// Takes no lock itself, while Route reads the map under R4GcLibraries::Lock, so the caller must
// hold that lock. An index already present is given the new device.
bool AddDevice(int index, CR4HizTrunk* dev) {
  if (!g_devices) g_devices = new (std::nothrow) std::map<int, CR4HizTrunk*>;
  if (!g_devices) return HZERR(), Err_(54, "Cannot create MAPINDEXTOHIZ , new failed");
  try {
    (*g_devices)[index] = dev;
  } catch (const std::exception&) {
    return HZERR(), Err_(51, "Exception thrown accessing hiz map");
  }
  return true;
}

// An index that is not in the map is no error; only a missing map is.
bool RemoveDevice(int index) {
  if (!g_devices) return HZERR(), Err_(16, "Internal: no map for HIZ devices");
  g_devices->erase(index);
  return true;
}

int& OpenCount() { return g_openCount; }

// Devices still in the map are reported but do not stop the teardown. A missing map is reported
// too, and the handles are closed all the same.
void TearDown() {
  if (!g_devices) {
    HZERR(), Err_(27, "Instance map doesn't exist, can't remove");
  } else {
    if (!g_devices->empty())
      HZERR(), Err_(25, "Map not empty on close (%d elements remain)", static_cast<int>(g_devices->size()));
    delete g_devices;
    g_devices = nullptr;
  }
  if (!g_handles) {
    HZERR(), Err_(28, "Dev handles list doesn't exist, can't remove");
    return;
  }
  for (int handle : *g_handles) {
    // Fetched while the handle is still open, since it cannot be queried after cl_Close, and freed
    // only after the close.
    const char* attr = AttrOf(handle);
    sr_dishdlr(handle, EV_ANYEVT, &OnLoggedMessage);
    cl_Close(handle);
    delete[] attr;
  }
  delete g_handles;
  g_handles = nullptr;
}

}  // namespace hiz
