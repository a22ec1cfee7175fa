// Trace switches of the vendor-API binding: one process-wide flag word and the
// replaceable hooks every traced vendor call writes through. The word and the
// hooks are plain process-wide values, read at the moment of use.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>

// printf-style line writer; its result is not used.
using LOGWRITEF = int (*)(const char* fmt, ...);
// Non-zero: failed calls are traced even with result lines off, with details.
using LOGERRORSFN = int (*)();
// Called with 0 before a structure dump and with 1 (or the first answer) after.
using DUMPBRACKETFN = int (*)(int);
// Called after every device-event line.
using AFTERLINEFN = void (*)();

constexpr int LOG_EXIT = 0x01;     // result lines
constexpr int LOG_ONENTRY = 0x02;  // entry lines
constexpr int LOG_STRUCTS = 0x04;  // structure dumps
constexpr int LOG_FLAG8 = 0x08;    // kept in the word; nothing reads it
constexpr int LOG_EVENTS = 0x10;   // device-event lines
// The word at process start.
constexpr int LOG_DEFAULT = LOG_EXIT | LOG_EVENTS;

extern "C" {
// Each sets (on != 0) or clears its bit and returns the previous word.
int SetLogExit(int on);
int SetLogOnEntry(int on);
int SetLogStructs(int on);
int SetLogEvents(int on);
// Clears every bit; returns the previous word.
int SetLogNone();
// The whole word; the setter replaces it and returns the previous word.
int GetDialogicAPILog();
int SetDialogicAPILog(int word);
// Install a hook; each returns the hook it was given.
LOGWRITEF SetLogWritef(LOGWRITEF writer);
LOGERRORSFN SetLogErrors(LOGERRORSFN predicate);
}

// Hooks the layer installs itself, of the same form; null restores the default.
LOGWRITEF SetLogSecondaryWritef(LOGWRITEF writer);
DUMPBRACKETFN SetLogDumpBracket(DUMPBRACKETFN hook);
AFTERLINEFN SetLogAfterLine(AFTERLINEFN hook);
int SetLogFlag8(int on);

// The word masked with one bit.
int IsLogExit();
int IsLogOnEntry();
int IsLogStructs();
int IsLogFlag8();
int IsLogEvents();

// The hooks as they are now.
LOGWRITEF LogWriter();
LOGWRITEF SecondaryWriter();
// A writer that writes nothing (a default hook): its lines need no text.
bool WritesNothing(LOGWRITEF w);
int LogErrors();
int DumpBracket(int phase);
void AfterLine();

// vsnprintf of any length, except that "%p" prints an address as 16
// upper-case hex digits without a prefix, as the trace texts expect (they
// write "0x%p").
std::string VendorPrintfV(const char* fmt, va_list ap);

// Formats one line, whole, and hands it to 'writer' as "%s".
void WriteLine(LOGWRITEF writer, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void WriteLineV(LOGWRITEF writer, const char* fmt, va_list ap);
// WriteLine through the trace writer when 'flag' is set in the word.
void LogTrace(int flag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
