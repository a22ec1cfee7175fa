/*
 * Formats messages, prefixes their kind and, if wanted, their location, and writes each as one
 * flushed line. Counted errors go through error(), which ends the run with CompileStop once past
 * the limit.
 */
#include "diagnostics.h"

#include <cstdarg>
#include <vector>

namespace qelc {

std::string format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list copy;
  va_copy(copy, ap);
  // The first pass only measures and uses up its argument list, hence the copy.
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, ap);
  va_end(ap);
  return out;
}

void Diagnostics::writeLine(const char* kind, const std::string& text, bool located) {
  std::string line;
  if (located && line_ > 0) line = format("%s(%d) : ", file_.c_str(), line_);
  line += kind;
  line += text;
  // Some message texts carry their own line end; every message gets exactly one.
  while (!line.empty() && line.back() == '\n') line.pop_back();
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fflush(stream_);
}

void Diagnostics::error(const std::string& text) {
  // Sixteen errors pass; the 17th is still written and counted, then E1051 follows and the run
  // ends.
  bool atLimit = errors_ >= kErrorLimit;
  writeLine("Error: ", text, true);
  ++errors_;
  if (atLimit) {
    writeLine("Error: ", "E1051 Maximum number of compilation errors reached", true);
    throw CompileStop{1};
  }
}

void Diagnostics::stop(const std::string& text) {
  // Past the limit error() itself throws, with the same exit code.
  error(text);
  throw CompileStop{1};
}

void Diagnostics::warning(const std::string& text) { writeLine("Warning: ", text, true); }

void Diagnostics::report(const std::string& text) { writeLine("Error: ", text, false); }

void Diagnostics::note(const std::string& text) { writeLine("", text, false); }

}  // namespace qelc
