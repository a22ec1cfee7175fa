// The fax library's SC-bus functions over an in-memory bus: transmit slots
// set by the scenario, listens recorded per device.
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "gfax/gfax_queue.h"
#include "sim/gfax_scenario.h"
#include "vendor/gammafax.h"

namespace {

// One lock guards both slot maps, the refusal switches and the call log.
struct Bus {
  std::mutex lock;
  bool refuseLocal = false, refuseRemote = false;
  std::map<int, int> xmit, listen;
  std::string calls, snapshot;
};

Bus& TheBus() {
  static Bus bus;
  return bus;
}

// The caller must hold the bus lock. Formats that use fewer than three numbers simply ignore the
// remaining arguments.
void Record(Bus& bus, const char* fmt, int a = 0, int b = 0, int c = 0) {
  char line[96];
  std::snprintf(line, sizeof line, fmt, a, b, c);
  bus.calls += line;
  bus.calls += '\n';
}

// Gives -1 for a device whose slot the scenario never set, which the callers turn into a failure.
int SlotOf(Bus& bus, int dev) {
  auto it = bus.xmit.find(dev);
  return it == bus.xmit.end() ? -1 : it->second;
}

}  // namespace

extern "C" {

int gl_scenter() {
  Bus& bus = TheBus();
  std::lock_guard guard(bus.lock);
  // Logged before the refusal is looked at, so refused calls show up in simgfax_calls too.
  Record(bus, "gl_scenter()");
  return bus.refuseLocal ? -1 : 0;
}

int gl_scexit() {
  Bus& bus = TheBus();
  std::lock_guard guard(bus.lock);
  Record(bus, "gl_scexit()");
  return bus.refuseLocal ? -1 : 0;
}

int gl_getxmitslot(int dev, SC_TSINFO* slots) {
  Bus& bus = TheBus();
  std::lock_guard guard(bus.lock);
  Record(bus, "gl_getxmitslot(%d)", dev);
  int slot = SlotOf(bus, dev);
  if (bus.refuseLocal || slot < 0 || !slots || slots->sc_numts < 1 || !slots->sc_tsarrayp) return -1;
  // Only the first entry is filled, however many the caller has room for.
  slots->sc_tsarrayp[0] = slot;
  return 0;
}

int gl_listen(int dev, SC_TSINFO* slots) {
  Bus& bus = TheBus();
  std::lock_guard guard(bus.lock);
  Record(bus, "gl_listen(%d)", dev);
  if (bus.refuseLocal || !slots || slots->sc_numts < 1 || !slots->sc_tsarrayp) return -1;
  // A device listens to one slot at a time, so a new listen replaces the old one.
  bus.listen[dev] = slots->sc_tsarrayp[0];
  return 0;
}

// Succeeds also for a device that was not listening.
int gl_unlisten(int dev) {
  Bus& bus = TheBus();
  std::lock_guard guard(bus.lock);
  Record(bus, "gl_unlisten(%d)", dev);
  if (bus.refuseLocal) return -1;
  bus.listen.erase(dev);
  return 0;
}

// Serves the same slot maps as the local functions, but has its own refusal switch, so tests can
// fail either path alone.
int gfdRemoteRequest(int, int dev, int request, int value1, int value2, char*, int, int* result) {
  Bus& bus = TheBus();
  std::lock_guard guard(bus.lock);
  Record(bus, "gfdRemoteRequest(%d, %d, %d)", dev, request, value1);
  if (bus.refuseRemote || !result) return -1;
  *result = 0;
  switch (request) {
    case GFDSCENTER:
    case GFDSCEXIT:
      return 0;
    case GFDGETTIMESLOT:
      *result = SlotOf(bus, dev);
      return *result < 0 ? -1 : 0;
    case GFDLISTEN:
      // Both values must name the same slot: 12 and 12 listens to slot 12, while 12 and 13 fails
      // and keeps the earlier listen.
      if (value1 != value2) return -1;
      bus.listen[dev] = value1;
      return 0;
    case GFDUNLISTEN:
      bus.listen.erase(dev);
      return 0;
    default:
      return -1;
  }
}

void simgfax_refuse_local(bool refuse) {
  std::lock_guard guard(TheBus().lock);
  TheBus().refuseLocal = refuse;
}

void simgfax_refuse_remote(bool refuse) {
  std::lock_guard guard(TheBus().lock);
  TheBus().refuseRemote = refuse;
}

void simgfax_set_slot(int dev, int slot) {
  std::lock_guard guard(TheBus().lock);
  TheBus().xmit[dev] = slot;
}

int simgfax_listening(int dev) {
  Bus& bus = TheBus();
  std::lock_guard guard(bus.lock);
  auto it = bus.listen.find(dev);
  return it == bus.listen.end() ? -1 : it->second;
}

const char* simgfax_calls() {
  Bus& bus = TheBus();
  std::lock_guard guard(bus.lock);
  // Returns a copy, because later calls append to the log and could move its text. The pointer
  // holds until the next simgfax_calls.
  bus.snapshot = bus.calls;
  return bus.snapshot.c_str();
}

void simgfax_reset() {
  Bus& bus = TheBus();
  std::lock_guard guard(bus.lock);
  bus.refuseLocal = bus.refuseRemote = false;
  bus.xmit.clear();
  bus.listen.clear();
  bus.calls.clear();
  // Takes the queue lock while the bus lock is held; this order must stay the same everywhere to
  // avoid a deadlock.
  simgfax::ResetQueue();
}
}
