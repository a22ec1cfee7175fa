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

template <class F>
void Bind(HMODULE lib, const char* name, F& fn) {
  fn = lib ? reinterpret_cast<F>(GetProcAddress(lib, name)) : nullptr;
}

HMODULE LoadEither(const char* first, const char* second) {
  HMODULE lib = LoadLibrary(first);
  return lib ? lib : LoadLibrary(second);
}

const BoardApi& Api() {
  static const BoardApi api = [] {
    BoardApi a;
    HMODULE dx = LoadEither("LIBDXXMT.DLL", "LIBDXXX.DLL");
    Bind(dx, "dx_open", a.dxOpen);
    Bind(dx, "dx_close", a.dxClose);
    HMODULE gc = LoadLibrary("LIBGC.DLL");
    Bind(gc, "gc_OpenEx", a.gcOpen);
    Bind(gc, "gc_Close", a.gcClose);
    Bind(gc, "gc_Stop", a.gcStop);
    HMODULE cnf = LoadLibrary("LIBCNF.DLL");
    Bind(cnf, "cnf_OpenEx", a.cnfOpen);
    Bind(cnf, "cnf_Close", a.cnfClose);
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
