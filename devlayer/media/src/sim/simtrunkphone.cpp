// CSimTrunk: finding the phone's hidden window, starting phonesim when
// there is none.
#include <cstdarg>
#include <cstdio>

#include "platform/debug.h"
#include "platform/error.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "velim/errors.h"
#include "velim/simphone.h"
#include "simtrunk.h"
#include "simtrunkbox.h"

namespace {
// Finds the simulated phone by its window class and keeps the handle in m_hPhoneWnd, which is null
// after a search that finds nothing. A search comes first; when it fails and a start is allowed,
// the ExePath program is launched and its window polled for. A failed start is shown in a message
// box and then stored as error 1, 2 or 3, so the user sees it before the caller does.
constexpr int kStartPolls = 50;
constexpr DWORD kStartPollMs = 100;
}  // namespace

bool SimPhoneBox(const char* fmt, ...) {
  char text[128];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  MessageBox(0, text, "Simulated Phone", MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
  return true;
}

bool CSimTrunk::FindOrStartPhone() {
  m_hPhoneWnd = FindWindow(kSimPhoneWindowClass, nullptr);
  return m_hPhoneWnd || StartPhone();
}

// Without mayStart a failed search still overwrites the old handle with null, so a stale window is
// not kept.
bool CSimTrunk::ReachPhone(bool mayStart) {
  if (mayStart) return FindOrStartPhone();
  m_hPhoneWnd = FindWindow(kSimPhoneWindowClass, nullptr);
  return m_hPhoneWnd != 0;
}

bool CSimTrunk::StartPhone() {
  char cmd[260];
  GetPrivateProfileString("Program", "ExePath", "", cmd, sizeof cmd, "phonesim.ini");
  if (!cmd[0]) {
    const char* text = "Cannot start Simulated Phone, ExePath= missing from [Program] section of "
                       "phonesim.ini";
    SimPhoneBox("%s", text);
    return ErrStore("SimTrunk", __LINE__), Err(1, "Simulated Phone not running %s", text);
  }
  // Run argv-style, never through a shell.
  HANDLE process = plat::SpawnCommandLine(cmd);
  if (!process) {
    DWORD error = GetLastError();
    // WinExec-style value for the texts: 2 or 3 for a missing file or path, 0 for other errors.
    unsigned result = error == ERROR_FILE_NOT_FOUND ? 2u : error == ERROR_PATH_NOT_FOUND ? 3u : 0u;
    SimPhoneBox("Error starting Simulated Phone from \"%s\", WinExec=%u GetLastError=0x%lx", cmd,
                result, static_cast<unsigned long>(error));
    // The message box can change the thread's last error, so the saved code is put back before the
    // report.
    SetLastError(error);
    return ErrStore("SimTrunk", __LINE__),
           Win32Err(2, "Starting Simulated Phone, WinExec(\"%s\")=%u", cmd, result);
  }
  CloseHandle(process);  // never stopped by the layer
  // At most 50 polls of 100 ms, so about 5 seconds.
  for (int i = 0; i < kStartPolls; ++i) {
    Sleep(kStartPollMs);
    m_hPhoneWnd = FindWindow(kSimPhoneWindowClass, nullptr);
    if (m_hPhoneWnd) return true;
  }
  SimPhoneBox("Time-out waiting for \"%s\" to start", cmd);
  return ErrStore("SimTrunk", __LINE__), Err(3, "Time-out starting Simulated Phone");
}
