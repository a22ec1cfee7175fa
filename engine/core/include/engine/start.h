// Engine start and stop: the start record, the start and stop sequences and
// the one way out of the engine, engine_exit.
#pragma once
#include <cstdint>
#include <string>

// Filled by the host and read in place for the whole run. Pointer fields have
// native width; the field order is the record's.
struct PymStartParams {
  std::uint32_t size;
  std::uint8_t debugFlag;
  std::uint8_t serviceFlag;
  std::uint16_t reserved1;
  void (*exitCallback)();
  const char16_t* settingsPath;
  std::uint32_t programCount;
  const char16_t* programs[32];
  std::uint8_t shortNameFlag;
  std::uint8_t reserved2[3];
};

extern "C" {
[[noreturn]] void PymDllStart(PymStartParams* params);
void NonDebugFlagFunc();
}
using PymDllStartFn = void (*)(PymStartParams*);

bool PymStart();
void PymStop();
[[noreturn]] void engine_exit(int code, const char* text);
int service_stop();
[[noreturn]] void external_stop(int code, const char* text);
bool startup_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
bool out_of_memory();
int start_program(const std::u16string& path);

const PymStartParams* start_params();
bool running_as_service();
const std::string& engine_module_path();
std::string build_banner();
int message_box(const std::string& text, unsigned flags);

// The engine's modules in start order; they stop in the reverse order, every
// stop running whatever the others did. A start announces the module's name
// in [StartupLog]; a module without a start function is not part of this
// engine yet and is passed over. Modules above the core bind their
// functions to their row by name.
struct EngineModule {
  const char* name;
  bool (*start)();
  void (*stop)();
  enum When { Always, LoadEarly, LoadLate } when;
};
const EngineModule* engine_modules(std::size_t* count);
// False when no row has that name.
bool bind_engine_module(const char* name, bool (*start)(), void (*stop)());
