/*
 * Reads profile files and holds the rules by which their lines are compared, limited and skipped.
 * ForEachLine counts while it delivers, so a file that is too long fails after its first
 * kMaxProfileLines lines have already reached the callback. WithinLineLimit answers the length
 * question on its own, without delivering a line.
 */
#include "profile_lines.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "error_text.h"
#include "platform/error.h"

namespace profedit {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
// getline allocates and grows this block itself, so it has to be released with free on every way
// out.
struct LineBuffer {
  ~LineBuffer() { std::free(data); }
  char* data = nullptr;
  std::size_t size = 0;
};

// Folds A to Z alone, whatever the locale; other bytes compare as they are.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
  return true;
}

bool RefuseLongFile(const std::string& path) {
  return ShowError(Printf("The file '%s' holds more than %zu lines. It was not used.", path.c_str(), kMaxProfileLines));
}

}  // namespace

std::string LineKey(std::string_view text) {
  std::string key(text);
  for (char& c : key) c = LowerAscii(c);
  return key;
}

bool ForEachLine(const std::string& path, const char* openFailFormat,
                 const std::function<void(std::string_view, std::string_view)>& each) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file)
    return ShowError(Printf(openFailFormat, path.c_str(), SystemErrorText(plat::ErrnoToWin(errno)).c_str()));
  LineBuffer buffer;
  std::size_t count = 0;
  ssize_t got = 0;
  while ((got = ::getline(&buffer.data, &buffer.size, file.get())) > 0) {
    if (++count > kMaxProfileLines) return RefuseLongFile(path);
    std::string_view line(buffer.data, std::size_t(got));
    std::size_t endLen = 0;
    if (line.ends_with("\r\n"))
      endLen = 2;
    else if (line.ends_with('\n'))
      endLen = 1;
    // Both views point into the buffer that the next read overwrites, so a callback must copy what
    // it keeps.
    each(line.substr(0, line.size() - endLen), line.substr(line.size() - endLen));
  }
  return true;
}

bool WithinLineLimit(const std::string& path, const char* openFailFormat) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file)
    return ShowError(Printf(openFailFormat, path.c_str(), SystemErrorText(plat::ErrnoToWin(errno)).c_str()));
  char block[65536];
  std::size_t got = 0, lines = 0;
  // Starting with a line feed makes an empty file count as zero lines.
  char last = '\n';
  while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) {
    for (std::size_t i = 0; i < got; ++i) lines += block[i] == '\n';
    last = block[got - 1];
  }
  // A last line without a line feed counts too: "\A=1\n\B=2" has one feed but two lines.
  if (last != '\n') ++lines;
  return lines <= kMaxProfileLines || RefuseLongFile(path);
}

bool IsIgnoredLine(std::string_view text) {
  return StartsWithNoCase(text, "\\VelimBuildDate=") || StartsWithNoCase(text, "\\ScanDateTime=");
}

}  // namespace profedit
