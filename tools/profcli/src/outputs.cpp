/*
 * Sends formatted text to the console, the log and the listing, flushing after each write. Console
 * text is also kept in a temporary transcript, which CloseOutputs appends to the log. The streams
 * are shared file-level state: before OpenOutputs, or when a file could not be opened, writes to
 * that file are dropped while console output still works.
 */
#include "outputs.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace {

const char* const kLogName = "profcli.log";
const char* const kListName = "profcli.txt";

FILE* g_transcript = nullptr;
FILE* g_log = nullptr;
FILE* g_list = nullptr;
bool g_errorsToConsole = true;

// The flush runs even after a short write, and both must succeed.
bool WriteAll(FILE* f, const char* text, size_t n) {
  const bool ok = std::fwrite(text, 1, n, f) == n;
  return std::fflush(f) == 0 && ok;
}

// Returns the characters really held in buf, not the length vsnprintf wanted: 1500 wanted
// characters give 1023. A formatting failure gives an empty string and 0.
int Format(char* buf, const char* fmt, va_list ap) {
  int n = std::vsnprintf(buf, kWriteSize, fmt, ap);
  if (n < 0) buf[0] = '\0';
  return n < 0 ? 0 : (n < kWriteSize ? n : kWriteSize - 1);
}

void ConsoleText(const char* text, size_t n) {
  WriteAll(stdout, text, n);
  // The failure is printed with printf because ConsoleOut would come back here and fail again.
  if (g_transcript && !WriteAll(g_transcript, text, n))
    std::printf("Error %d writing to temporary file.\n", errno);
}

// Writes into a file of ours, or reports on the console why it could not.
void FileText(FILE* f, const char* name, const char* text, size_t n) {
  if (f && !WriteAll(f, text, n)) ConsoleOut("Error %d writing to \"%s\"\n", errno, name);
}

FILE* OpenReported(const char* name, bool truncate) {
  FILE* f = std::fopen(name, truncate ? "w" : "a");
  if (!f) ConsoleOut("Error %d opening \"%s\".\n", errno, name);
  return f;
}

}  // namespace

int ConsoleOut(const char* fmt, ...) {
  char buf[kWriteSize];
  va_list ap;
  va_start(ap, fmt);
  int n = Format(buf, fmt, ap);
  va_end(ap);
  ConsoleText(buf, static_cast<size_t>(n));
  return n;
}

int LogOut(const char* fmt, ...) {
  char buf[kWriteSize];
  va_list ap;
  va_start(ap, fmt);
  int n = Format(buf, fmt, ap);
  va_end(ap);
  FileText(g_log, kLogName, buf, static_cast<size_t>(n));
  return n;
}

int ListOut(const char* fmt, ...) {
  char buf[kWriteSize];
  va_list ap;
  va_start(ap, fmt);
  int n = Format(buf, fmt, ap);
  va_end(ap);
  FileText(g_list, kListName, buf, static_cast<size_t>(n));
  return n;
}

void ListText(const std::string& text) { FileText(g_list, kListName, text.data(), text.size()); }

void OpenOutputs(bool truncateLog, bool truncateListing) {
  // The transcript is opened first so that messages about the other files are recorded in it.
  g_transcript = std::tmpfile();
  if (!g_transcript) ConsoleOut("Error %d opening temporary file.\n", errno);
  g_log = OpenReported(kLogName, truncateLog);
  g_list = OpenReported(kListName, truncateListing);
  if (truncateListing) ConsoleOut("Creating \"%s\".\n", kListName);
  if (truncateLog) ConsoleOut("Creating \"%s\".\n", kLogName);
}

void CloseOutputs() {
  if (g_list) std::fclose(g_list);
  g_list = nullptr;
  FILE* transcript = g_transcript;
  // Detached before the copy, so an error message printed during it cannot write into the
  // transcript being read.
  g_transcript = nullptr;
  if (transcript && g_log) {
    std::fflush(stdout);
    // The seek rewinds the transcript and is also what stdio requires between writing and reading
    // the same stream.
    if (std::fflush(g_log) != 0 || std::fseek(transcript, 0, SEEK_SET) != 0) {
      std::printf("Cannot position temporary file.\n");
      return;
    }
    char block[kWriteSize];
    for (size_t n; (n = std::fread(block, 1, sizeof block, transcript)) > 0;)
      FileText(g_log, kLogName, block, n);
  }
  if (g_log) std::fclose(g_log);
  g_log = nullptr;
  if (transcript) std::fclose(transcript);
  std::printf("Done.\n");
  std::fflush(stdout);
}

void SetErrorsToConsole(bool on) { g_errorsToConsole = on; }
bool ErrorsToConsole() { return g_errorsToConsole; }
