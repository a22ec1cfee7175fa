/*
 * Turns the raw bytes of the compiler's and the runtime's logs into UTF-8 lines and picks out what
 * matters in them. SplitLogText does the decoding and cutting for the scanners of a log; these
 * then drop, count or select lines. FindPluginLoadFailure works on lines that are already split.
 * Nothing is remembered from one call to the next.
 */
#include "wbbuild/compile_log.h"

#include <array>
#include <regex>

#include "platform/text.h"

namespace wb {
namespace {

constexpr std::array<std::string_view, 3> kBannerParts = {"QEL Compiler", "Copyright", "All rights"};
constexpr std::string_view kErrorMark = "Error:";

bool IsBanner(std::string_view line) {
  for (std::string_view part : kBannerParts)
    if (line.find(part) != std::string_view::npos) return true;
  return false;
}

// Tells UTF-8 from 8-bit text by its lead and follow bytes. In "caf\xE9 x" the byte E9 announces
// two follow bytes, but the space after it is none, so the text is not UTF-8.
bool ValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    // The top bits of the lead byte give the number of follow bytes, 0 to 3; 4 marks a byte that
    // cannot start a character.
    std::size_t follow = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
    // The last follow byte is at i + follow and must lie within the text, or the loop below would
    // read past its end.
    if (follow == 4 || i + follow >= s.size() + (follow == 0)) return false;
    for (std::size_t k = 1; k <= follow; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += follow + 1;
  }
  return true;
}

// The byte order mark is looked for first, then UTF-8 is tried, and the ANSI reading is left for
// the rest, since it has no test of its own.
std::string AsUtf8(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string wide;
    // Low byte first: 45 00 gives U+0045. An odd byte at the end is left out.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    return plat::U16ToUtf8(wide);
  }
  return ValidUtf8(bytes) ? std::string(bytes) : plat::AnsiToUtf8(bytes);
}

}  // namespace

// Empty lines are kept for the callers to judge: "a\r\n\r\nb" gives "a", "" and "b". A line end at
// the very end of the text adds no further line.
std::vector<std::string> SplitLogText(std::string_view bytes) {
  std::string text = AsUtf8(bytes);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool IsErrorLine(std::string_view line) { return line.find(kErrorMark) != std::string_view::npos; }

LogLines ScanCompileLog(std::string_view bytes) {
  LogLines out;
  for (std::string& line : SplitLogText(bytes)) {
    if (line.empty() || IsBanner(line)) continue;
    // Counts lines, not marks. It has to come before the move below, which takes the text out of
    // 'line'.
    if (IsErrorLine(line)) ++out.errors;
    out.lines.push_back(std::move(line));
  }
  return out;
}

LogLines ScanRunLog(std::string_view bytes) {
  LogLines out;
  for (std::string& line : SplitLogText(bytes))
    if (!line.empty()) out.lines.push_back(std::move(line));
  return out;
}

std::vector<std::string> RuntimeErrorLines(std::string_view runtimeLog) {
  // The time stamp, a task's program, offset and number when a task wrote
  // it, then the mark.
  static const std::regex error("^[0-9]{6} [0-9.]+ ([^ ]+:[0-9a-f]+\\[[0-9]+\\] )?@E ");
  std::vector<std::string> errors;
  // The pattern is tied to the start of the line, so an "@E" further on in a message's text does
  // not make it an error.
  for (std::string& line : SplitLogText(runtimeLog))
    if (std::regex_search(line, error)) errors.push_back(std::move(line));
  return errors;
}

PluginLoadFailure FindPluginLoadFailure(const std::vector<std::string>& lines) {
  // The first group takes as much as it can, so the split is at the last ", " and a path with a
  // comma in it stays whole.
  static const std::regex loading("Error -?[0-9]+ loading (.+), (.*)$");
  std::smatch m;
  for (const std::string& line : lines)
    if (std::regex_search(line, m, loading)) return {m[1].str(), m[2].str()};
  // Both texts are empty when no line matches; callers test 'plugin'.
  return {};
}

}  // namespace wb
