/*
 * Moves the process onto a temporary folder of its own, then switches off two log and popup
 * settings, registers the voice library and starts the log server. The environment is set first so
 * that the later steps run with the new values. One file-level pointer holds the server from
 * PrepareBenchMachine until EndBenchMachine deletes it.
 */
#include "bench_env.h"

#include "com/classreg.h"
#include "fake_log_server.h"
#include "platform/ini.h"
#include "platform/window.h"

#include <stdlib.h>

#include <cstdio>

namespace {

FakeLogServer* g_server = nullptr;

}  // namespace

bool PrepareBenchMachine() {
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char dir[] = "/tmp/qel-bench-comobjects-XXXXXX";
  if (!mkdtemp(dir)) return false;
  setenv("QEL_WINDIR", dir, 1);
  setenv("QEL_RUNDIR", dir, 1);
  setenv("XDG_CONFIG_HOME", dir, 1);
  setenv("QEL_PYTHON3", QEL_BENCH_PYTHON3, 1);
  setenv("QEL_FAKE_LOG_SERVER", QEL_BENCH_FAKE_LOG_SERVER, 1);
  if (!plat::IniSet("WYX.INI", "Control", "LogForce", "No") || !plat::IniSet("WYX.INI", "Control", "ErrorPopup", "No"))
    return false;
  if (FAILED(com::RegisterServerLibrary(QEL_BENCH_VOICEOBJ_LIB))) {
    std::fprintf(stderr, "cannot register %s\n", QEL_BENCH_VOICEOBJ_LIB);
    return false;
  }
  g_server = new FakeLogServer("refused", true);
  if (!g_server->Ready()) {
    std::fprintf(stderr, "the stand-in log server did not start\n");
    return false;
  }
  return true;
}

void EndBenchMachine() {
  delete g_server;
  g_server = nullptr;
}

void PumpQueued() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}
