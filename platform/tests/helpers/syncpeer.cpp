// A second process for the cross-process synchronisation tests.
//   hold-mutex NAME READY   own NAME three times, set event READY, sleep forever
//   release-sem NAME COUNT  release semaphore NAME by COUNT
//   wait-event NAME MS      exit 0 when event NAME is signalled within MS, else 1
//   set-event NAME          set event NAME
//   map-write NAME TEXT     write TEXT into shared memory NAME
// Exit 3: the object could not be opened; 2: the operation failed.
#include "platform/sync.h"
#include "platform/process.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int HoldMutex(const char* name, const char* ready) {
  HANDLE m = CreateMutex(nullptr, FALSE, name);
  HANDLE ev = OpenEvent(EVENT_ALL_ACCESS, FALSE, ready);
  if (!m || !ev) return 3;
  for (int i = 0; i < 3; ++i)
    if (WaitForSingleObject(m, INFINITE) != WAIT_OBJECT_0) return 2;
  SetEvent(ev);
  Sleep(INFINITE);
  return 0;
}

int ReleaseSem(const char* name, const char* count) {
  HANDLE s = OpenSemaphore(SEMAPHORE_ALL_ACCESS, FALSE, name);
  if (!s) return 3;
  return ReleaseSemaphore(s, std::atoi(count), nullptr) ? 0 : 2;
}

int WaitEvent(const char* name, const char* ms) {
  HANDLE ev = OpenEvent(SYNCHRONIZE, FALSE, name);
  if (!ev) return 3;
  DWORD r = WaitForSingleObject(ev, DWORD(std::atol(ms)));
  return r == WAIT_OBJECT_0 ? 0 : r == WAIT_TIMEOUT ? 1 : 2;
}

int SetNamedEvent(const char* name) {
  HANDLE ev = OpenEvent(EVENT_ALL_ACCESS, FALSE, name);
  if (!ev) return 3;
  return SetEvent(ev) ? 0 : 2;
}

int MapWrite(const char* name, const char* text) {
  char* p = static_cast<char*>(MapSharedMemory(name, 4096, nullptr));
  if (!p) return 3;
  std::strncpy(p, text, 4095);
  UnmapSharedMemory(p, 4096);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "hold-mutex" && argc == 4) return HoldMutex(argv[2], argv[3]);
  if (mode == "release-sem" && argc == 4) return ReleaseSem(argv[2], argv[3]);
  if (mode == "wait-event" && argc == 4) return WaitEvent(argv[2], argv[3]);
  if (mode == "set-event" && argc == 3) return SetNamedEvent(argv[2]);
  if (mode == "map-write" && argc == 4) return MapWrite(argv[2], argv[3]);
  return 64;
}
