// What the test plug-ins need of the plug-in contract: the row layout and
// binding the engine's callbacks by name.
#pragma once
#include <cstdint>

#include "platform/dynlib.h"

struct RLLFUNCINFO {
  std::int32_t kind;
  const char* name;
  std::uint32_t check;
};
constexpr std::int32_t VAR_ARGS = -1, ENTRY_FUNC = -2, EXIT_FUNC = -3;

// The compiler's check value of a function name (Fletcher-16).
constexpr std::uint32_t name_check(const char* s) {
  std::uint32_t a = 0, b = 0;
  for (; *s; ++s) {
    a = (a + static_cast<unsigned char>(*s)) % 255;
    b = (b + a) % 255;
  }
  return b << 8 | a;
}

// Callbacks are bound only when the engine loads the plug-in (the compiler
// passes no engine path).
template <class Fn>
Fn engine_callback(HMODULE engine, const char* name) {
  return reinterpret_cast<Fn>(GetProcAddress(engine, name));
}

#define ROW(kind, name) {kind, name, name_check(name)}
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
