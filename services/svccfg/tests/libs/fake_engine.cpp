// A runtime engine as the service host sees it: the non-debug marker and a
// PymDllStart that serves a PYMMONITOR window until the stop message. It
// leaves "started", "stopped" and "shown" in its current folder.
#include "engine/start.h"
#include "platform/window.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr UINT kStop = 2029, kShow = 2031;
bool gStopped = false;

// Written whole under another name first: the tests read a note as soon as
// its file is there.
void Note(const std::string& file, const std::string& text) {
  std::ofstream(file + ".part") << text << "\n";
  std::rename((file + ".part").c_str(), file.c_str());
}

LRESULT Monitor(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kStop) {
    Note("stopped", "stop steps ran");
    gStopped = true;
    return 1;
  }
  if (msg == kShow) {
    Note("shown", "show");
    return 0;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace

extern "C" void NonDebugFlagFunc() {}

extern "C" void PymDllStart(PymStartParams* params) {
  std::u16string path(params->settingsPath ? params->settingsPath : u"");
  // Noted once the window is there, so a test's controls find it.
  HWND w = plat::CreateHiddenWindow("PYMMONITOR", "", Monitor);
  plat::PublishWindow(w);
  Note("started", "size=" + std::to_string(params->size) + " service=" + std::to_string(params->serviceFlag) +
                     " debug=" + std::to_string(params->debugFlag) + " programs=" +
                     std::to_string(params->programCount) + " settings=" + std::string(path.begin(), path.end()));
  MSG m;
  while (!gStopped && GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
  DestroyWindow(w);
}
