/*
 * Reads function definitions line by line and splits each at its commas into a name and a kind.
 * Lines that parse_line refuses are left out, and the others keep their order in the file.
 */
#include "definition_file.h"

namespace rllgen {
namespace {

constexpr std::size_t kLineChars = 256, kNameChars = 256, kKindChars = 32;

// The item from 'at' up to the next comma; 'at' moves past the comma and
// the blanks and tabs after it.
std::string item(const std::string& line, std::size_t& at, std::size_t limit) {
  if (at >= line.size()) return {};
  std::size_t comma = line.find(',', at);
  std::string s = line.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
  // Without a further comma 'at' lands on the end of the line, so the next call returns an empty
  // item.
  at = comma == std::string::npos ? line.size() : comma + 1;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  return s.substr(0, limit);
}

}  // namespace

bool parse_line(const std::string& line, FunctionDef& def) {
  if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == ' ') return false;
  std::size_t at = 0;
  def.name = item(line, at, kNameChars);
  std::string second = item(line, at, kKindChars);
  char c = second.empty() ? 0 : second[0];
  // Only the first character decides: "Start, s" is an Entry written as ENTRY_FUNC, while "Dial,
  // 2" is a Script whose text stays "2".
  def.kind = c == 's' ? Kind::Entry : c == 'x' ? Kind::Exit : c == 'i' ? Kind::Init : Kind::Script;
  def.kindText = c == '?' ? "VAR_ARGS" : c == 's' ? "ENTRY_FUNC" : c == 'x' ? "EXIT_FUNC" : second;
  return true;
}

std::vector<FunctionDef> read_definitions(std::FILE* in) {
  std::vector<FunctionDef> defs;
  char buf[kLineChars];
  while (std::fgets(buf, sizeof buf, in)) {
    std::string line(buf);
    // The line feed goes first, since only then is the carriage return of a CR LF ending the last
    // character.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    FunctionDef d;
    if (parse_line(line, d)) defs.push_back(d);
  }
  return defs;
}

}  // namespace rllgen
