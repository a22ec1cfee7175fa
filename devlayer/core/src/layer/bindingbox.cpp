/*
 * Shows message boxes and, for fatal errors, ends the process afterwards. With a message box hook
 * installed, the text goes to stderr and the event log before the box, which may wait for the
 * user.
 */
#include "bindingbox.h"

#include <cstdio>
#include <cstdlib>

#include "platform/debug.h"

void BindingBox(const std::string& text, const char* title) {
  MessageBox(0, text.c_str(), title, MB_TOPMOST | MB_SETFOREGROUND | MB_ICONERROR);
}

void BindingFatal(const std::string& text, const char* title, unsigned boxStyle, int exitCode) {
  // The default box already goes to stderr and the system log.
  if (plat::MessageBoxHookInstalled()) {
    std::fprintf(stderr, "%s: %s\n", title, text.c_str());
    std::fflush(stderr);
    plat::ReportEvent("Velim", plat::EventLogType::Error, std::string(title) + ": " + text);
  }
  MessageBox(0, text.c_str(), title, boxStyle);
  std::exit(exitCode);
}
