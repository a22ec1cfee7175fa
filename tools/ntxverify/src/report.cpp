/*
 * Sends formatted messages to a report file that is opened at the first message and shared through
 * one static handle, until the closing call tells whether the writing succeeded.
 */
#include "report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace ntxverify {
namespace {

constexpr const char* kReportFile = "NTXVERIFY.ERR";
std::FILE* g_file = nullptr;

std::FILE* file() {
  if (!g_file) {
    g_file = std::fopen(kReportFile, "w");
    if (!g_file) {
      std::fprintf(stderr, "Cannot create NTXVERIFY.ERR\n");
      std::exit(1);
    }
  }
  return g_file;
}

}  // namespace

void report(const char* format, ...) {
  std::va_list ap;
  va_start(ap, format);
  std::va_list again;
  // vprintf uses up the argument list, so the second output needs its own copy.
  va_copy(again, ap);
  std::vprintf(format, ap);
  std::vfprintf(file(), format, again);
  va_end(again);
  va_end(ap);
}

void report_file_only(const char* format, ...) {
  std::va_list ap;
  va_start(ap, format);
  std::vfprintf(file(), format, ap);
  va_end(ap);
}

bool report_close() {
  if (!g_file) return true;
  // The stream's error flag keeps an earlier failed write, which fclose alone might not show.
  bool ok = !std::ferror(g_file);
  ok = std::fclose(g_file) == 0 && ok;
  g_file = nullptr;
  return ok;
}

}  // namespace ntxverify
