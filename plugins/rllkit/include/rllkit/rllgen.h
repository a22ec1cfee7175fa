// What sources written by the plug-in source generator build against: the
// character type of the plug-in (UTF-16 with _UNICODE, else 8-bit), the
// export mark, the function-table kinds and the engine's callbacks, called
// through the table of addresses the generated RLLInfo binds by name.
#pragma once
#include "platform/debug.h"
#include "platform/dynlib.h"
#include "platform/text.h"
#include "rllkit/rllkit.h"

#ifdef _UNICODE
using TCHAR = char16_t;
#define RLL_WIDEN(x) u##x
#define _T(x) RLL_WIDEN(x)
#else
using TCHAR = char;
#define _T(x) x
#endif
using t_func = const TCHAR*;
#define DLLEXPORT RLL_EXPORT

using rll::ENTRY_FUNC;
using rll::EXIT_FUNC;
using rll::VAR_ARGS;

// Positions of the engine's callbacks in the generated name table.
enum PymFunc {
  PYM_getpid, PYM_suspend, PYM_suspterm, PYM_wakeup, PYM_hangup, PYM_pymlog, PYM_vid_write, PYM_deventf,
  PYM_ueventf, PYM_hangup_t, PYM_dtasknotify, PYM_settaskvar, PYM_gettaskvar, PYM_MaxStringLength,
  PYM_GetPymFileInt, PYM_SetPymFileInt, PYM_GetPymFileBool, PYM_SetPymFileBool, PYM_GetPymFileString,
  PYM_SetPymFileString, PYM_GetDefaultPymFileInt, PYM_GetDefaultPymFileBool, PYM_GetDefaultPymFileString
};

// Defined by the generated table file.
extern FARPROC fpPYMfunc_[];

#define RLL_PYM(name, type) (reinterpret_cast<type>(fpPYMfunc_[PYM_##name]))
#define getpid RLL_PYM(getpid, int (*)())
#define suspend RLL_PYM(suspend, int (*)())
#define suspterm RLL_PYM(suspterm, int (*)(int))
#define wakeup RLL_PYM(wakeup, int (*)(int, const TCHAR*))
#define hangup RLL_PYM(hangup, int (*)(int))
#define pymlog RLL_PYM(pymlog, void (*)(const TCHAR*, ...))
#define vid_write RLL_PYM(vid_write, void (*)(const TCHAR*, ...))
#define deventf RLL_PYM(deventf, int (*)(void (*)()))
#define ueventf RLL_PYM(ueventf, int (*)(void (*)()))
#define hangup_t RLL_PYM(hangup_t, int (*)(int))
#define dtasknotify RLL_PYM(dtasknotify, int (*)(void (*)(const rll::TaskNotify*)))
#define settaskvar RLL_PYM(settaskvar, int (*)(int, int, const TCHAR*))
#define gettaskvar RLL_PYM(gettaskvar, int (*)(int, int, TCHAR*, int))
#define MaxStringLength RLL_PYM(MaxStringLength, int (*)())
#define GetPymFileInt RLL_PYM(GetPymFileInt, int (*)(const char16_t*, const char16_t*))
#define SetPymFileInt RLL_PYM(SetPymFileInt, bool (*)(const char16_t*, const char16_t*, int))
#define GetPymFileBool RLL_PYM(GetPymFileBool, bool (*)(const char16_t*, const char16_t*))
#define SetPymFileBool RLL_PYM(SetPymFileBool, bool (*)(const char16_t*, const char16_t*, bool))
#define GetPymFileString RLL_PYM(GetPymFileString, const char16_t* (*)(const char16_t*, const char16_t*))
#define SetPymFileString RLL_PYM(SetPymFileString, bool (*)(const char16_t*, const char16_t*, const char16_t*))
#define GetDefaultPymFileInt RLL_PYM(GetDefaultPymFileInt, int (*)(const char16_t*, const char16_t*))
#define GetDefaultPymFileBool RLL_PYM(GetDefaultPymFileBool, bool (*)(const char16_t*, const char16_t*))
#define GetDefaultPymFileString RLL_PYM(GetDefaultPymFileString, const char16_t* (*)(const char16_t*, const char16_t*))

// The runtime library's path as the loader takes it.
inline std::string RllEnginePath(const char* path) { return path; }
inline std::string RllEnginePath(const char16_t* path) { return plat::U16ToUtf8(path); }
