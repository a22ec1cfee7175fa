// The flag word and the hooks, with their defaults: writers that write
// nothing, failed calls always traced, brackets answering 0.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/text.h"
#include "vendorapi/trace.h"

namespace {

// Install puts one of these defaults in a slot when it is handed null, so the readers below call
// through a slot without testing it.
int DefaultLogWritef(const char*, ...) { return 0; }
int DefaultSecondaryWritef(const char*, ...) { return 0; }
int DefaultLogErrors() { return 1; }
int DefaultDumpBracket(int) { return 0; }
void DefaultAfterLine() {}

// Each slot is atomic by itself and relaxed, so nothing orders one against another: a thread may
// see a new flag word while it still reads the former writer.
std::atomic<int> g_word{LOG_DEFAULT};
std::atomic<LOGWRITEF> g_writer{&DefaultLogWritef};
std::atomic<LOGWRITEF> g_secondary{&DefaultSecondaryWritef};
std::atomic<LOGERRORSFN> g_errors{&DefaultLogErrors};
std::atomic<DUMPBRACKETFN> g_bracket{&DefaultDumpBracket};
std::atomic<AFTERLINEFN> g_afterLine{&DefaultAfterLine};

// Returns the whole word as it was before, not the one bit: with LOG_EXIT and LOG_EVENTS set,
// SetLogExit(0) answers both bits and leaves LOG_EVENTS. The atomic or/and keeps concurrent
// setters of different bits from losing each other's change.
int SetBit(int bit, int on) {
  return on ? g_word.fetch_or(bit, std::memory_order_relaxed) : g_word.fetch_and(~bit, std::memory_order_relaxed);
}

// Gives the bit in its place, not 1, so callers compare with zero.
int Masked(int bit) { return g_word.load(std::memory_order_relaxed) & bit; }

// Answers the hook exactly as passed, not the one it replaces: null comes back as null although
// the fallback now sits in the slot.
template <class Hook>
Hook Install(std::atomic<Hook>& slot, Hook hook, Hook fallback) {
  slot.store(hook ? hook : fallback, std::memory_order_relaxed);
  return hook;
}

}  // namespace

int SetLogExit(int on) { return SetBit(LOG_EXIT, on); }
int SetLogOnEntry(int on) { return SetBit(LOG_ONENTRY, on); }
int SetLogStructs(int on) { return SetBit(LOG_STRUCTS, on); }
int SetLogEvents(int on) { return SetBit(LOG_EVENTS, on); }
int SetLogFlag8(int on) { return SetBit(LOG_FLAG8, on); }
int SetLogNone() { return g_word.exchange(0, std::memory_order_relaxed); }
int GetDialogicAPILog() { return g_word.load(std::memory_order_relaxed); }
int SetDialogicAPILog(int word) { return g_word.exchange(word, std::memory_order_relaxed); }

LOGWRITEF SetLogWritef(LOGWRITEF writer) { return Install(g_writer, writer, &DefaultLogWritef); }
LOGERRORSFN SetLogErrors(LOGERRORSFN predicate) { return Install(g_errors, predicate, &DefaultLogErrors); }
LOGWRITEF SetLogSecondaryWritef(LOGWRITEF writer) { return Install(g_secondary, writer, &DefaultSecondaryWritef); }
DUMPBRACKETFN SetLogDumpBracket(DUMPBRACKETFN hook) { return Install(g_bracket, hook, &DefaultDumpBracket); }
AFTERLINEFN SetLogAfterLine(AFTERLINEFN hook) { return Install(g_afterLine, hook, &DefaultAfterLine); }

int IsLogExit() { return Masked(LOG_EXIT); }
int IsLogOnEntry() { return Masked(LOG_ONENTRY); }
int IsLogStructs() { return Masked(LOG_STRUCTS); }
int IsLogFlag8() { return Masked(LOG_FLAG8); }
int IsLogEvents() { return Masked(LOG_EVENTS); }

LOGWRITEF LogWriter() { return g_writer.load(std::memory_order_relaxed); }
LOGWRITEF SecondaryWriter() { return g_secondary.load(std::memory_order_relaxed); }
// Compares addresses, so it recognises the two defaults but not a caller's own writer with an
// empty body.
bool WritesNothing(LOGWRITEF w) { return w == &DefaultLogWritef || w == &DefaultSecondaryWritef; }
// The hook is loaded first and called afterwards, so one that is replaced in between can still run
// once more.
int LogErrors() { return g_errors.load(std::memory_order_relaxed)(); }
int DumpBracket(int phase) { return g_bracket.load(std::memory_order_relaxed)(phase); }
void AfterLine() { g_afterLine.load(std::memory_order_relaxed)(); }

std::string VendorPrintfV(const char* fmt, va_list ap) {
  if (!std::strstr(fmt, "%p")) return plat::PrintfV(fmt, ap);
  // Each "%p" becomes "%016lX": an address has the width of an unsigned long.
  static_assert(sizeof(void*) == sizeof(unsigned long));
  std::string wide;
  for (const char* at = fmt; *at; ++at) {
    // This test must come before the one for "%p": in "%%p" the second percent sign would
    // otherwise start a conversion and consume an argument that was not passed.
    if (at[0] == '%' && at[1] == '%') {
      wide += "%%";
      ++at;
    } else if (at[0] == '%' && at[1] == 'p') {
      wide += "%016lX";
      ++at;
    } else {
      wide += *at;
    }
  }
  return plat::PrintfV(wide.c_str(), ap);
}

// The finished text goes out as an argument of "%s", so a percent sign inside a device name is not
// read as a conversion again. The string dies when the call ends; a writer that keeps the text
// must copy it.
void WriteLineV(LOGWRITEF writer, const char* fmt, va_list ap) { writer("%s", VendorPrintfV(fmt, ap).c_str()); }

void WriteLine(LOGWRITEF writer, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  WriteLineV(writer, fmt, ap);
  va_end(ap);
}

void LogTrace(int flag, const char* fmt, ...) {
  if (!Masked(flag)) return;
  va_list ap;
  va_start(ap, fmt);
  WriteLineV(LogWriter(), fmt, ap);
  va_end(ap);
}
