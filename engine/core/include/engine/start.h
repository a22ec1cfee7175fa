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
// Runs the runtime on the calling thread; returns once it has been stopped
// from outside (engine_stop_and_leave). Its other ends leave the process.
void PymDllStart(PymStartParams* params);
void NonDebugFlagFunc();  // libengine only; the debugging build has DebugFlagFunc
}
using PymDllStartFn = void (*)(PymStartParams*);

bool PymStart();
void PymStop();
[[noreturn]] void engine_exit(int code, const char* text);
int service_stop();
// Runs the stop steps with 'text' in the log's stop lines and makes the
// scheduler loop end, so that PymDllStart returns; on the engine thread.
void engine_stop_and_leave(const char* text);
[[noreturn]] void external_stop(int code, const char* text);
bool startup_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
bool out_of_memory();
int start_program(const std::u16string& path);

const PymStartParams* start_params();
bool running_as_service();
const std::string& engine_module_path();
std::string build_banner();
// The display library built against this engine (libengineui beside
// libengine, libengineuid beside libengined): one engine in the process.
const char* display_library_name();
int message_box(const std::string& text, unsigned flags);

// The engine's start steps in order. Each row's name is announced in
// [StartupLog] before it runs; a row without a start function (its module is
// not linked in) is announced and passed over. Modules above the core bind
// their functions to their rows by name.
struct EngineModule {
  const char* name;
  bool (*start)();
  enum When { Always, LoadEarly, LoadLate } when;
};
const EngineModule* engine_modules(std::size_t* count);
// The stop steps in order; every one runs whatever the others did.
struct EngineStop {
  const char* name;
  void (*stop)();
};
const EngineStop* engine_stops(std::size_t* count);
// False when no row has that name.
bool bind_engine_start(const char* name, bool (*start)());
bool bind_engine_stop(const char* name, void (*stop)());
