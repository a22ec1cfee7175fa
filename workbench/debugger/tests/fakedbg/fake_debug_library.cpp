// A stand-in for the engine's debugging build that the server loads in the
// tests: it has some of the exports (not DbgGetStack, not PymDllStart) and
// writes each call it gets, with its arguments, as a line to the file
// $QEL_FAKEDBG_LOG, for the tests to read.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "debugwire/dbg_types.h"

namespace {

void Note(const std::string& line) {
  const char* path = std::getenv("QEL_FAKEDBG_LOG");
  if (!path) return;
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

std::string Ascii(const char16_t* s) {
  if (!s) return "(null)";
  std::string out;
  for (; *s; ++s) out.push_back(static_cast<char>(*s));
  return out;
}

}  // namespace

extern "C" {

// Answers $QEL_FAKEDBG_START when set, else 0.
std::int32_t DbgDebuggerStart(int fd, std::int32_t* maxMsgBytes) {
  Note("DebuggerStart fd=" + std::string(fd >= 0 ? "yes" : "no"));
  close(fd);
  *maxMsgBytes = 4321;
  const char* result = std::getenv("QEL_FAKEDBG_START");
  return result ? std::atoi(result) : 0;
}

std::int32_t DbgDebuggerStop() {
  Note("DebuggerStop");
  return 0;
}

std::int32_t DbgSetOption(std::int32_t option, std::int32_t value) {
  Note("SetOption " + std::to_string(option) + "=" + std::to_string(value));
  return 0;
}

std::int32_t DbgGetOption(std::int32_t option, std::int32_t* value) {
  *value = option * 10;
  return 0;
}

std::int32_t DbgLoadTask(const char16_t* name, std::int32_t count, const char16_t* const* args, std::int32_t paused) {
  std::string line = "LoadTask " + Ascii(name) + " count=" + std::to_string(count) + " paused=" + std::to_string(paused);
  if (!args) {
    line += " list=null";
  } else {
    for (std::int32_t i = 0; i < count; ++i) line += " [" + Ascii(args[i]) + "]";
    line += args[count] ? " unended" : " ended";
  }
  Note(line);
  return 0;
}

std::int32_t DbgGetVarValue(std::int32_t task, std::int32_t var, char16_t*) {
  Note("GetVarValue " + std::to_string(task) + " " + std::to_string(var));
  return 0;
}

std::int32_t DbgResumeTask(std::int32_t task) { return task == 7 ? dbg::kDbgBadArgs : dbg::kDbgOk; }

// Slower than the tests let a call take.
std::int32_t DbgBreakAllTasks() {
  std::this_thread::sleep_for(std::chrono::seconds(2));
  return 0;
}

}  // extern "C"
