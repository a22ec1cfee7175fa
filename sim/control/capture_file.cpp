/*
 * Writes one capture of the simulated board to a file as raw bytes. The prefix of the name chooses
 * the capture, and the text after it is passed on as it is or read as a number.
 */
#include "sim/capture_file.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "sim/board.h"

namespace {

constexpr const char kTransmitted[] = "transmitted:";
constexpr const char kHeard[] = "heard:";

// The capture named; false for a name of neither kind.
bool CaptureOf(const std::string& what, std::string* bytes) {
  // sizeof counts the closing null, so one less is the length of the prefix.
  if (what.rfind(kTransmitted, 0) == 0) return *bytes = simboard::Transmitted(what.substr(sizeof kTransmitted - 1)), true;
  if (what.rfind(kHeard, 0) == 0) return *bytes = simboard::Heard(std::atoi(what.c_str() + sizeof kHeard - 1)), true;
  return false;
}

}  // namespace

int simboard_write_capture(const char* what, const char* path) {
  std::string bytes;
  if (!what || !path || !CaptureOf(what, &bytes)) return -1;
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that could not be opened makes the write fail too, so this one test covers both.
  return out.good() ? 0 : -1;
}
