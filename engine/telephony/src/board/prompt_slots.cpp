/*
 * Builds the prompt slots and the per-line phrase tables when the engine starts, and closes and
 * empties them when it stops. PR.PAR supplies one prompt count per slot; without the file there
 * are simply no slots, while a bad entry is reported as a startup error. The phrase tables are
 * sized from the line count, so the lines must be known before the start function runs.
 */
#include "prompt_slots.h"

#include <charconv>
#include <sstream>

#include "dos_files.h"
#include "engine/files.h"
#include "engine/start.h"
#include "platform/path.h"
#include "r4_lines.h"
#include "settings/settings.h"

namespace {

constexpr std::uint32_t kMostPrompts = 65535;

std::uint32_t word_at(const std::uint8_t* p) {
  // Reads low byte first on any host: bytes 1, 2, 0, 0 give 513. The top byte is widened before
  // its shift to keep it out of the sign bit of an int.
  return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t>(p[3]) << 24;
}

std::string trimmed(const std::string& s) {
  // Trimming the carriage return lets files with CRLF line ends parse.
  std::size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

std::uint32_t PromptSlot::prompts() const { return word_at(header.data()); }
// Prompts count from 1, and each entry holds the offset in its first four bytes and the length in
// the next four. Neither accessor checks n, so it must lie between 1 and the slot's capacity.
std::uint32_t PromptSlot::offset(std::uint32_t n) const { return word_at(&directory[(n - 1) * kIpfEntryBytes]); }
std::uint32_t PromptSlot::length(std::uint32_t n) const { return word_at(&directory[(n - 1) * kIpfEntryBytes + 4]); }

PromptTables& prompt_tables() {
  static PromptTables tables;
  return tables;
}

bool parse_pr_par(const std::string& text, std::vector<std::uint32_t>* capacities, std::string* why) {
  std::istringstream in(text);
  std::string line;
  // n also counts blank and comment lines, so the message names the line as an editor shows it.
  for (int n = 1; std::getline(in, line); ++n) {
    line = trimmed(line);
    if (line.empty() || line[0] == ';') continue;
    std::uint32_t v = 0;
    auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), v);
    // The number must fill the whole line: "100 ; main" is refused, as are a sign, 0 and 65536.
    if (ec != std::errc() || end != line.data() + line.size() || v == 0 || v > kMostPrompts) {
      *why = "PR.PAR line " + std::to_string(n) + ": a slot's prompt count must be 1 to 65535";
      return false;
    }
    capacities->push_back(v);
  }
  return true;
}

bool PrParOnPymStart() {
  PromptTables& p = prompt_tables();
  // A negative setting counts as 0, which leaves the word table empty.
  p.wordsPerLine = static_cast<unsigned>(std::max(0, setting_int(setting_row::R4_scPhraseWords)));
  unsigned lines = r4_lines().count();
  p.counts.assign(lines, 0);
  // One flat table holds all lines: 4 lines of 10 words make 40 entries.
  p.words.assign(static_cast<std::size_t>(lines) * p.wordsPerLine, PhraseWord{});
  std::string path;
  if (search_path_open(setting_row::SearchPaths_Par, "PR.PAR", &path) != 1) return true;
  // Read as a regular file only: a FIFO in its place would hold up the start.
  std::string text;
  plat::ReadWholeFile(path, text);
  std::vector<std::uint32_t> capacities;
  std::string why;
  if (!parse_pr_par(text, &capacities, &why)) return startup_error("%s", why.c_str());
  for (std::uint32_t c : capacities) {
    PromptSlot& s = p.slots.emplace_back();
    s.capacity = c;
    s.directory.assign(c * kIpfEntryBytes, 0);
  }
  return true;
}

void PrParOnPymStop() {
  PromptTables& p = prompt_tables();
  // Files are closed before the reset below, which discards their descriptors.
  for (PromptSlot& s : p.slots)
    if (s.fd != -1) io_close(s.fd);
  p = PromptTables{};
}
