// Error and warning reports of the device layer. A failing site records where
// it is with ErrStore, then reports a numbered message; the report goes to the
// client module's OrvelErr / OrvelWarning callback. The number the client sees
// is the base of the reporting source (looked up by source name, case
// insensitive, extension ignored) plus the site's code; a source outside the
// table gives 1000.
//
//   if (!ok) return ERRSTORE(), Err_(7, "TextFile: No such line %d", line);
//
// ERRSTORE() records the current file; the key is the file's base name, so a
// file named after its table key ("textfile.cpp") needs nothing else. A file
// with another name passes its key: ErrStore("devmgr", __LINE__).
#pragma once
#include <cstdint>

class CDevMonitor;

// Handed to the client by reference to constant; valid only during the call.
struct ERR_DATA {
  const char* pszText;    // whole message, prefix included
  int32_t iErrorNumber;   // source base + code
  int32_t iLine;          // line recorded by ErrStore
  const char* pszFile;    // source recorded by ErrStore, without directory
  CDevMonitor* pMonitor;  // monitor recorded for this report, or null
};

// Records the location of the next report; always false. Only the pointer is
// kept, so 'source' must live as long as the process (a literal, __FILE__).
// The thread's last error code is left as it was.
bool ErrStore(const char* source, int line);
// Records the monitor for the next report (cleared after each report).
void ErrStore(CDevMonitor* monitor);

#define ERRSTORE() ErrStore(__FILE__, __LINE__)

// "Velim Resource Manager error:" + text, to OrvelErr; returns its result
// (false when the client cannot be bound).
bool Err_(int code, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// "Velim Resource Manager warning:" + text, to OrvelWarning.
void Warn_(int code, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// "API:" + text, through Err_.
bool ApiErr_(int code, const char* text);
// "Win32:" + text, plus " %d(0x%x)='%s'" with the thread's last error code and
// its text when that code was non-zero on entry; through Err_.
bool Win32Err_(int code, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// "STL:" + text, through Err_; where a library exception was caught.
bool StlErr_(int code, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Error number of a source and code: base + code, or 1000 outside the table.
int FileToHelpIndex(const char* source, int code);

// Size of the report buffers, terminator included.
constexpr int kErrTextSize = 1024;
