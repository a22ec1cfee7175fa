// Trace switches and writer of the vendor-API binding. One process-wide flag
// word; every trace line goes through the installed printf-style writer.
#pragma once

using LOGWRITEF = int (*)(const char* fmt, ...);

constexpr int LOG_EXIT = 0x01;     // call results
constexpr int LOG_ONENTRY = 0x02;  // call entries
constexpr int LOG_STRUCTS = 0x04;  // structure dumps
constexpr int LOG_EVENTS = 0x10;   // device events

extern "C" {
// Each sets (on != 0) or clears its flag and returns the previous word.
int SetLogExit(int on);
int SetLogOnEntry(int on);
int SetLogStructs(int on);
int SetLogEvents(int on);
// Clears every flag; returns the previous word.
int SetLogNone();
// The whole flag word; the setter replaces it and returns the previous word.
int GetDialogicAPILog();
int SetDialogicAPILog(int word);
// Installs the writer of trace lines; returns the writer it was given.
LOGWRITEF SetLogWritef(LOGWRITEF writer);
// Installs the writer of vendor error lines; returns the previous one.
LOGWRITEF SetLogErrors(LOGWRITEF writer);
}

int GetLogFlags();
// Writes one line through the trace writer when 'flag' is on.
void LogTrace(int flag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Writes one line through the error writer, when one is installed.
void LogTraceError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
