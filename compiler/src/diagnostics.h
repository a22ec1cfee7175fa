// Message stream of one compilation: numbered errors and warnings with their
// location, the error count and its limit.
#pragma once
#include <cstdio>
#include <string>

namespace qelc {

// Thrown to end the run at once; the driver turns it into the exit code.
struct CompileStop {
  int exitCode = 1;
};

class Diagnostics {
 public:
  static constexpr int kErrorLimit = 16;

  explicit Diagnostics(std::FILE* stream = stderr) : stream_(stream) {}

  void setStream(std::FILE* stream) { stream_ = stream; }
  std::FILE* stream() const { return stream_; }

  // Location used by the prefix "%s(%d) : ".
  void setLocation(const std::string& file, int line) {
    file_ = file;
    line_ = line;
  }
  void setLine(int line) { line_ = line; }
  const std::string& file() const { return file_; }
  int line() const { return line_; }

  // Where a token stood. A message about it may come once later tokens
  // were read, from the next line or another file.
  struct Place {
    std::string file;
    int line = 0;
  };
  // Gives the messages of its life the place of the token they are about.
  class At {
   public:
    At(Diagnostics& d, const Place& place) : d_(d), saved_{d.file_, d.line_} { d.setLocation(place.file, place.line); }
    ~At() { d_.setLocation(saved_.file, saved_.line); }
    At(const At&) = delete;
    At& operator=(const At&) = delete;

   private:
    Diagnostics& d_;
    Place saved_;
  };

  void error(const std::string& text);    // counted; may stop at the limit
  void warning(const std::string& text);  // not counted
  void report(const std::string& text);   // "Error: " without location
  void note(const std::string& text);     // the text alone
  // A counted error after which the run ends.
  [[noreturn]] void stop(const std::string& text);

  int errorCount() const { return errors_; }

 private:
  void writeLine(const char* kind, const std::string& text, bool located);

  std::FILE* stream_;
  std::string file_ = "-";
  int line_ = 0;
  int errors_ = 0;
};

// printf-style formatting into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qelc
