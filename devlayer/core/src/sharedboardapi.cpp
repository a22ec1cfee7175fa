/*
 * Opens and closes board devices through the vendor's voice, gc and cnf libraries. The dx calls go
 * to their functions directly, while the gc and cnf functions are looked up by name at run time.
 * Api does that lookup on first use and keeps the pointers for the life of the process. Each
 * wrapper around such a pointer tests it and answers -1 when it is null.
 */
#include "sharedboardapi.h"

#include "platform/dynlib.h"
#include "vendor/cnf.h"
#include "vendor/gc.h"
#include "vendor/voice.h"

namespace {

struct BoardApi {
  decltype(&gc_OpenEx) gcOpen = nullptr;
  decltype(&gc_Close) gcClose = nullptr;
  decltype(&gc_Stop) gcStop = nullptr;
  decltype(&cnf_OpenEx) cnfOpen = nullptr;
  decltype(&cnf_Close) cnfClose = nullptr;
};

const BoardApi& Api() {
  static const BoardApi api = [] {
    BoardApi a;
    HMODULE gc = LoadLibrary("LIBGC.DLL");
    BindProc(gc, "gc_OpenEx", a.gcOpen);
    BindProc(gc, "gc_Close", a.gcClose);
    BindProc(gc, "gc_Stop", a.gcStop);
    HMODULE cnf = LoadLibrary("LIBCNF.DLL");
    BindProc(cnf, "cnf_OpenEx", a.cnfOpen);
    BindProc(cnf, "cnf_Close", a.cnfClose);
    return a;
  }();
  return api;
}

}  // namespace

int BoardDxOpen(const char* name) { return dx_open(name, 0); }
int BoardDxClose(int dev) { return dx_close(dev); }
int BoardGcOpen(long* linedev, const char* name) {
  return Api().gcOpen ? Api().gcOpen(linedev, name, EV_SYNC, nullptr) : -1;
}
int BoardGcClose(long linedev) { return Api().gcClose ? Api().gcClose(linedev) : -1; }
int BoardGcStop() { return Api().gcStop ? Api().gcStop() : -1; }
int BoardCnfOpen(const char* name) { return Api().cnfOpen ? Api().cnfOpen(name, nullptr, nullptr, 0) : -1; }
int BoardCnfClose(int dev) { return Api().cnfClose ? Api().cnfClose(dev, nullptr) : -1; }
