/*
 * Turns the .err file beside a program into zero-based line numbers that can be marked and stepped
 * through. ReadErrorFile adds to the list, so Clear comes first when old errors should go. An edit
 * hides the marks but keeps the list, so NextError still works.
 */
#include "progedit/error_marks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::size_t kErrorLineMax = 254;

}  // namespace

std::string ErrorFilePath(const std::string& documentPath) {
  std::size_t slash = documentPath.find_last_of("/\\");
  std::size_t dot = documentPath.rfind('.');
  // A dot before the last slash belongs to a folder: in "/p.d/loop" the dot is at 2 and the slash
  // at 4, so ".err" is appended.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return documentPath + ".err";
  return documentPath.substr(0, dot) + ".err";
}

int ParseErrorLine(std::string line) {
  // Checked before lower-casing, so "Error:" must match exactly while ".KS" may be in either case.
  if (line.find("Error:") == std::string::npos) return -1;
  std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
  if (line.find(".ks") == std::string::npos) return -1;
  std::size_t open = line.find('('), close = line.find(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return -1;
  std::string digits = line.substr(open + 1, close - open - 1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
    return -1;
  long number = std::strtol(digits.c_str(), nullptr, 10);
  // The upper bound keeps the result within 16 bits: 65536 gives 65535, the largest value lines_
  // can store.
  if (number <= 0 || number > 0x10000) return -1;
  return static_cast<int>(number - 1);
}

void ErrorMarks::ReadErrorFile(const std::string& documentPath) {
  std::FILE* f = std::fopen(ErrorFilePath(documentPath).c_str(), "r");
  // With no file to read, the marks and the edited state stay unchanged.
  if (!f) return;
  edited_ = false;
  char buf[kErrorLineMax + 1];
  while (std::fgets(buf, sizeof buf, f)) {
    std::string line(buf);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    int number = ParseErrorLine(line);
    if (number >= 0) lines_.push_back(static_cast<std::uint16_t>(number));
  }
  std::fclose(f);
}

void ErrorMarks::Clear() {
  lines_.clear();
  next_ = 0;
  edited_ = false;
}

bool ErrorMarks::TextChanged() {
  const bool shown = !edited_ && !lines_.empty();
  edited_ = true;
  return shown;
}

bool ErrorMarks::IsMarked(int line, bool documentModified) const {
  return !documentModified && !edited_ && std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

int ErrorMarks::NextError() {
  if (lines_.empty()) return -1;
  // The list may have been emptied or refilled since the last step, so the index is checked before
  // use.
  if (next_ >= lines_.size()) next_ = 0;
  int line = lines_[next_++];
  if (next_ >= lines_.size()) next_ = 0;
  return line;
}
