// The builtin table: numbers, script names and argument ranges of the
// engine's builtins, read by the compiler and the engine from kx/builtins.inc.
//
// API note
//   kx::Builtin               enum of the builtin numbers by script name
//                             (kx::Builtin::length == 3); a name that is no
//                             row does not compile.
//   kx::kBuiltinCount         763, the slots of the engine's table.
//   kx::kBuiltinNameCount     787, the names a call may use.
//   kx::kBuiltinSlots[n]      name ("" for a number without a builtin) and
//                             family of builtin n.
//   kx::kBuiltinNames         every name a call may use, alternative names
//                             included, with its argument range and number.
// The build refuses a table whose numbers do not run 0, 1, ... 762 or whose
// name count is not kBuiltinNameCount.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace kx {

enum class BuiltinFamily : std::uint8_t { None, Trunk, Media, Fax, Vr, Tts, Conf, Route };

enum class Builtin : std::uint16_t {
#define QEL_BUILTIN(number, name, lowest, highest, family) name = number,
#define QEL_BUILTIN_ALIAS(name, of, lowest, highest)
#define QEL_BUILTIN_GAP(number)
#include "kx/builtins.inc"
#undef QEL_BUILTIN
#undef QEL_BUILTIN_ALIAS
#undef QEL_BUILTIN_GAP
};

inline constexpr int kBuiltinCount = 763;
inline constexpr int kBuiltinNameCount = 787;

struct BuiltinSlot {
  const char* name;
  BuiltinFamily family;
};

inline constexpr BuiltinSlot kBuiltinSlots[] = {
#define QEL_BUILTIN(number, name, lowest, highest, family) {#name, BuiltinFamily::family},
#define QEL_BUILTIN_ALIAS(name, of, lowest, highest)
#define QEL_BUILTIN_GAP(number) {"", BuiltinFamily::None},
#include "kx/builtins.inc"
#undef QEL_BUILTIN
#undef QEL_BUILTIN_ALIAS
#undef QEL_BUILTIN_GAP
};

struct BuiltinName {
  const char* name;
  std::uint16_t lowest;
  std::uint16_t highest;
  std::uint16_t number;
};

// In table order: each engine name followed by its alternative names.
inline constexpr BuiltinName kBuiltinNames[] = {
#define QEL_BUILTIN(number, name, lowest, highest, family) {#name, lowest, highest, number},
#define QEL_BUILTIN_ALIAS(name, of, lowest, highest) \
  {#name, lowest, highest, static_cast<std::uint16_t>(Builtin::of)},
#define QEL_BUILTIN_GAP(number)
#include "kx/builtins.inc"
#undef QEL_BUILTIN
#undef QEL_BUILTIN_ALIAS
#undef QEL_BUILTIN_GAP
};

namespace detail {

inline constexpr std::uint16_t kBuiltinNumbers[] = {
#define QEL_BUILTIN(number, name, lowest, highest, family) number,
#define QEL_BUILTIN_ALIAS(name, of, lowest, highest)
#define QEL_BUILTIN_GAP(number) number,
#include "kx/builtins.inc"
#undef QEL_BUILTIN
#undef QEL_BUILTIN_ALIAS
#undef QEL_BUILTIN_GAP
};

constexpr bool BuiltinNumbersRunOn() {
  if (std::size(kBuiltinNumbers) != kBuiltinCount) return false;
  for (std::size_t i = 0; i < std::size(kBuiltinNumbers); ++i)
    if (kBuiltinNumbers[i] != i) return false;
  return true;
}

}  // namespace detail

// Compiled programs name builtins by number and by name: a number is never
// dropped or reused (a builtin that goes leaves a gap row), and no name goes
// unnoticed.
static_assert(detail::BuiltinNumbersRunOn(),
              "builtin rows must number 0 to kBuiltinCount - 1 in order, one row each");
static_assert(std::size(kBuiltinNames) == kBuiltinNameCount,
              "a builtin name was added or dropped: change kBuiltinNameCount with it");

}  // namespace kx
