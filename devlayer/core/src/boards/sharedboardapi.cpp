#include "sharedboardapi.h"

#include "platform/dynlib.h"
#include "sim/boards.h"

namespace {

struct BoardApi {
  decltype(&dx_open) dxOpen = nullptr;
  decltype(&dx_close) dxClose = nullptr;
  decltype(&gc_OpenEx) gcOpen = nullptr;
  decltype(&gc_Close) gcClose = nullptr;
  decltype(&gc_Stop) gcStop = nullptr;
  decltype(&cnf_OpenEx) cnfOpen = nullptr;
  decltype(&cnf_Close) cnfClose = nullptr;
};

HMODULE LoadEither(const char* first, const char* second) {
  HMODULE lib = LoadLibrary(first);
  return lib ? lib : LoadLibrary(second);
}

const BoardApi& Api() {
  static const BoardApi api = [] {
    BoardApi a;
    HMODULE dx = LoadEither("LIBDXXMT.DLL", "LIBDXXX.DLL");
    BindProc(dx, "dx_open", a.dxOpen);
    BindProc(dx, "dx_close", a.dxClose);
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

int BoardDxOpen(const char* name) { return Api().dxOpen ? Api().dxOpen(name, 0) : -1; }
int BoardDxClose(int dev) { return Api().dxClose ? Api().dxClose(dev) : -1; }
int BoardGcOpen(long* linedev, const char* name) {
  return Api().gcOpen ? Api().gcOpen(linedev, name, EV_SYNC, nullptr) : -1;
}
int BoardGcClose(long linedev) { return Api().gcClose ? Api().gcClose(linedev) : -1; }
int BoardGcStop() { return Api().gcStop ? Api().gcStop() : -1; }
int BoardCnfOpen(const char* name) { return Api().cnfOpen ? Api().cnfOpen(name, nullptr, nullptr, 0) : -1; }
int BoardCnfClose(int dev) { return Api().cnfClose ? Api().cnfClose(dev, nullptr) : -1; }
