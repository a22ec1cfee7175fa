// Instruction set of the compiled-program code area.
//
// API note
//   kx::Op                 enum of the operation codes (kx::Op::Push == 1 ...).
//   kx::kOpcodes[code]     constexpr row for codes 0 .. 80: name, operand list,
//                          flags, run-time effect note, read from the one
//                          table kx/opcode_rows.inc. Rows with kValid clear
//                          (0, 4, 5, 6, 8, 36, 43) have no defined length: a
//                          walker must stop there.
//   kx::Code(op)           an Op's code as a number.
//   kx::Operand            operand roles; OperandSize() gives the byte size of the
//                          fixed ones, 0 for the variable-length layouts.
//   kx::OpcodeName(code)   the engine's name-table text; "?opcode?" from 80 on.
//   kx::kMaxOpcode         80, the highest code with a row.
//
// Encoding: one code byte, then the operands packed little-endian.
//   Rel          signed 16-bit; target = offset of this field + value.
//   Abs          32-bit absolute code offset.
//   Text         UTF-16 units up to and including a NUL unit.
//   SwitchTable  17 x 16-bit displacements relative to the table's first byte;
//                entries 0..15 for the values 0..15 (0 = none), 16 the default.
//   ObjectCall   W object, W DISPID low, W DISPID high, W type, W n (arguments
//                given), W required, W declared, then n x W argument types
//                (14 + 2n bytes; propput).
//   ObjectGet    as ObjectCall with W target object (0xFFFF none) before the
//                argument types (16 + 2n bytes; propget, method).
//   JumpTable    W count, then count x 32-bit absolute offsets (jumptab).
// Instruction length helpers over a code buffer live in kx/instruction.h.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kx {

enum class Op : std::uint8_t {
#define OPCODE(code, name, ...) name = code,
#include "kx/opcode_rows.inc"
#undef OPCODE
};

// Operand roles. The role fixes the size; the verifier checks the numbers by role.
enum class Operand : std::uint8_t {
  None,
  VarB,        // B variable number
  VarW,        // W variable number
  ArgIndex,    // B argument index (0 = last parameter)
  ArrayNr,     // B array number
  ArgCount,    // B number of arguments of a call
  BuiltinB,    // B builtin number
  BuiltinW,    // W builtin number
  PluginB,     // B plug-in function number
  PluginW,     // W plug-in function number
  ObjectW,     // W object number
  EventArgs,   // B event argument count (not read by the engine)
  LineNr,      // D source line number
  Text,        // S UTF-16 text with NUL
  Rel,         // R signed 16-bit displacement from the field itself
  Abs,         // A 32-bit absolute code offset
  SwitchTable, // 17 x W, relative to the table's first byte
  ObjectCall,  // propput layout
  ObjectGet,   // propget / method layout
  JumpTable,   // W count, count x A
};

constexpr unsigned OperandSize(Operand o) {
  switch (o) {
    case Operand::None: return 0;
    case Operand::VarB: case Operand::ArgIndex: case Operand::ArrayNr:
    case Operand::ArgCount: case Operand::BuiltinB: case Operand::PluginB:
    case Operand::EventArgs: return 1;
    case Operand::VarW: case Operand::BuiltinW: case Operand::PluginW:
    case Operand::ObjectW: case Operand::Rel: return 2;
    case Operand::LineNr: case Operand::Abs: return 4;
    case Operand::SwitchTable: return 34;
    case Operand::Text: case Operand::ObjectCall: case Operand::ObjectGet:
    case Operand::JumpTable: return 0;
  }
  return 0;
}

// Row flags.
inline constexpr std::uint8_t kValid = 1;     // has a defined length; may appear in code
inline constexpr std::uint8_t kExecutes = 2;  // the engine runs it (others stop the task)
inline constexpr std::uint8_t kEmitted = 4;   // the compiler produces it
inline constexpr std::uint8_t kLineMark = 8;  // pushfile, line, popfile (no run-time effect)
inline constexpr std::uint8_t kEndsFlow = 16; // control never falls through to the next byte
// The engine's run of it touches only the task's own values, stack and
// counter (a failure stops the task): no other task can become runnable.
inline constexpr std::uint8_t kOwnTask = 32;

struct OpcodeInfo {
  std::string_view name;              // mnemonic used in listings
  std::array<Operand, 2> operands;    // in encoding order; None fills
  std::uint8_t flags;
  std::string_view effect;            // run-time effect, for the engine and traces
};

inline constexpr unsigned kMaxOpcode = 80;
inline constexpr unsigned kNameTableSize = 80;  // the engine's name table: codes 0..79

namespace detail {
inline constexpr std::uint8_t V = kValid, X = kExecutes, E = kEmitted, L = kLineMark, F = kEndsFlow,
                              Own = kOwnTask;
inline constexpr std::uint8_t VXE = V | X | E;

constexpr bool RowsInCodeOrder() {
  unsigned next = 0;
  bool inOrder = true;
#define OPCODE(code, ...) inOrder = inOrder && code == next++;
#include "kx/opcode_rows.inc"
#undef OPCODE
  return inOrder && next == kMaxOpcode + 1;
}
static_assert(RowsInCodeOrder(), "one row per code from 0 to kMaxOpcode");
}  // namespace detail

inline constexpr std::array<OpcodeInfo, kMaxOpcode + 1> kOpcodes = [] {
  using namespace detail;
  std::array<OpcodeInfo, kMaxOpcode + 1> t{};
#define OPCODE(code, name, mnemonic, flags, a, b, effect) \
  t[code] = OpcodeInfo{mnemonic, {Operand::a, Operand::b}, flags, effect};
#include "kx/opcode_rows.inc"
#undef OPCODE
  return t;
}();

constexpr unsigned Code(Op op) { return static_cast<unsigned>(op); }

// Whether the engine's run of a code touches only its own task.
constexpr bool RunsOwnTaskOnly(unsigned code) {
  return code <= kMaxOpcode && (kOpcodes[code].flags & kOwnTask) != 0;
}

// The engine's name-table text of a code (traces and messages).
constexpr std::string_view OpcodeName(unsigned code) {
  return code < kNameTableSize ? kOpcodes[code].name : std::string_view("?opcode?");
}

constexpr bool IsValidOpcode(unsigned code) {
  return code <= kMaxOpcode && (kOpcodes[code].flags & kValid) != 0;
}

// Fixed instruction length including the code byte; 0 when the length depends on
// the operands (push, pushfile, popfile, propput, propget, method, jumptab) or the
// code is not valid.
constexpr unsigned FixedLength(unsigned code) {
  if (!IsValidOpcode(code)) return 0;
  unsigned n = 1;
  for (Operand o : kOpcodes[code].operands) {
    if (o == Operand::None) break;
    unsigned s = OperandSize(o);
    if (s == 0) return 0;
    n += s;
  }
  return n;
}

// Bytes of the ObjectCall / ObjectGet layouts before the argument types.
inline constexpr unsigned kObjectCallFixed = 14;
inline constexpr unsigned kObjectGetFixed = 16;
// Offset, inside those layouts, of the W count of argument types given.
inline constexpr unsigned kObjectArgCountAt = 8;
inline constexpr unsigned kSwitchEntries = 17;
inline constexpr unsigned kSwitchDefault = 16;

}  // namespace kx
