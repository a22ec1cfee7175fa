/*
 * Keeps a process-wide word of trace flags and two replaceable writer callbacks, one for traces
 * and one for errors. Setters change single bits or the whole word, and LogTrace tests that word
 * before it formats anything, while LogTraceError depends only on its writer being set. Both end
 * in WriteThrough, which drops the text when no writer is installed. The shared state is atomic,
 * so flags and writers can be changed while other threads are logging.
 */
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "velim/vendor_trace.h"

namespace {

std::atomic<int> g_flags{0};
std::atomic<LOGWRITEF> g_writer{nullptr};
std::atomic<LOGWRITEF> g_errorWriter{nullptr};

// Returns the whole word as it was before the change, not the state of the one flag: with 5
// stored, setting flag 2 stores 7 and returns 5.
int SetFlag(int flag, int on) { return on ? g_flags.fetch_or(flag) : g_flags.fetch_and(~flag); }

void WriteThrough(LOGWRITEF writer, const char* fmt, va_list ap) {
  if (!writer) return;
  char line[1024];
  // Text beyond 1023 characters is cut, since vsnprintf keeps the last byte for the terminator.
  std::vsnprintf(line, sizeof line, fmt, ap);
  // The finished line goes through "%s" so that a percent sign in it is not read as a format
  // again.
  writer("%s", line);
}

}  // namespace

int SetLogExit(int on) { return SetFlag(LOG_EXIT, on); }
int SetLogOnEntry(int on) { return SetFlag(LOG_ONENTRY, on); }
int SetLogStructs(int on) { return SetFlag(LOG_STRUCTS, on); }
int SetLogEvents(int on) { return SetFlag(LOG_EVENTS, on); }
int SetLogNone() { return g_flags.exchange(0); }
int GetDialogicAPILog() { return g_flags.load(); }
int SetDialogicAPILog(int word) { return g_flags.exchange(word); }

LOGWRITEF SetLogWritef(LOGWRITEF writer) {
  g_writer = writer;
  return writer;
}

LOGWRITEF SetLogErrors(LOGWRITEF writer) { return g_errorWriter.exchange(writer); }

int GetLogFlags() { return g_flags.load(); }

void LogTrace(int flag, const char* fmt, ...) {
  // A flag argument with several bits passes when one of them is set; 0 never passes.
  if (!(g_flags.load() & flag)) return;
  va_list ap;
  va_start(ap, fmt);
  WriteThrough(g_writer.load(), fmt, ap);
  va_end(ap);
}

void LogTraceError(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  WriteThrough(g_errorWriter.load(), fmt, ap);
  va_end(ap);
}
