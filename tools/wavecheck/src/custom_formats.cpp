/*
 * Reads format definitions from a text file, one a line, and appends them to the caller's list.
 * Each line is split at its commas, and its tag is taken as a number or looked up by name. The
 * first bad line ends the reading with a message, but the definitions before it stay in the list.
 */
#include "custom_formats.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wave_tags.h"

namespace {

constexpr int kLineSize = 256;

// The last field ends at the line feed, else the first blank, else the
// carriage return.
std::string LastField(const std::string& text) {
  // The order of the ends matters, not their place in the text. A blank lets a remark follow the
  // number: "16 stereo" gives "16".
  for (char end : {'\n', ' ', '\r'}) {
    const size_t at = text.find(end);
    if (at != std::string::npos) return text.substr(0, at);
  }
  return text;
}

bool ParseDefinition(const char* file, const std::string& line, FormatDef* def) {
  std::string fields[4];
  size_t start = 0;
  // The first three fields must each end in a comma, so an empty line is refused as well.
  for (int i = 0; i < 3; ++i) {
    const size_t comma = line.find(',', start);
    if (comma == std::string::npos) {
      std::fprintf(stderr, "Invalid definition in %s: %s\n", file, line.c_str());
      return false;
    }
    fields[i] = line.substr(start, comma - start);
    start = comma + 1;
  }
  fields[3] = LastField(line.substr(start));
  // An empty first field yields the terminating zero here, which is no digit, so it goes to the
  // name lookup. The cast is needed because isdigit is undefined for negative values.
  if (std::isdigit(static_cast<unsigned char>(fields[0][0]))) {
    def->tag = static_cast<uint16_t>(std::atoi(fields[0].c_str()));
  } else if (!WaveTagByName(fields[0], &def->tag)) {
    std::fprintf(stderr, "Unknown tag '%s'\n", fields[0].c_str());
    return false;
  }
  def->channels = static_cast<uint16_t>(std::atoi(fields[1].c_str()));
  def->rate = static_cast<uint32_t>(std::strtoul(fields[2].c_str(), nullptr, 10));
  def->bits = static_cast<uint16_t>(std::atoi(fields[3].c_str()));
  return true;
}

}  // namespace

bool ReadCustomFormats(const char* fileName, std::vector<FormatDef>* out) {
  FILE* f = std::fopen(fileName, "r");
  if (!f) {
    std::fprintf(stderr, "%s: %s\n", fileName, std::strerror(errno));
    return false;
  }
  bool ok = true;
  char buf[kLineSize];
  while (ok && std::fgets(buf, sizeof buf, f)) {
    if (buf[0] == ';') continue;
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    FormatDef def{};
    ok = ParseDefinition(fileName, line, &def);
    // Checked after parsing and before adding: the 256th definition is still taken, the next one
    // is an error.
    if (ok && static_cast<int>(out->size()) == kMaxCustomFormats) {
      std::fprintf(stderr, "Too many definitions in %s, max %d\n", fileName, kMaxCustomFormats);
      ok = false;
    }
    if (ok) out->push_back(def);
  }
  // fgets returns null both at the end of the file and on a read error; only ferror tells them
  // apart.
  if (ok && std::ferror(f)) {
    std::printf("Read error in custom file\n");
    std::fprintf(stderr, "%s\n", std::strerror(errno));
    ok = false;
  }
  std::fclose(f);
  return ok;
}
