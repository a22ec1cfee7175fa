// Debugger output, the event log and the UI hook for message boxes.
#pragma once
#include "platform/wintypes.h"
#include <functional>
#include <string>

// To stderr when QEL_DEBUG_OUTPUT=1, else nowhere.
void OutputDebugString(const char* text);
void OutputDebugStringW(const char16_t* text);

constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
               MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
               MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40, MB_DEFBUTTON2 = 0x100,
               MB_DEFBUTTON3 = 0x200, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000,
               MB_SETFOREGROUND = 0x10000, MB_TOPMOST = 0x40000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// Goes through the installed UI hook. The default hook writes the text to
// stderr and returns the default button of 'type'.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

namespace plat {
using MessageBoxHook = std::function<int(const std::string& text, const std::string& caption, UINT type)>;
// Installs a hook and returns the previous one (an empty hook restores the default).
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
// True while a hook is installed (a recorder, a program's own boxes).
bool MessageBoxHookInstalled();
int DefaultButton(UINT type);

enum class EventLogType { Error, Warning, Information };
// Event-log writes go to syslog under 'source'.
void ReportEvent(const std::string& source, EventLogType type, const std::string& text);

// Safe pointer probe: true when [p, p+size) is readable in this process.
bool IsReadable(const void* p, std::size_t size);
// The same for writing: one byte of each page is read and written back
// unchanged, so the memory must be the caller's alone while it is probed.
bool IsWritable(void* p, std::size_t size);
}  // namespace plat
