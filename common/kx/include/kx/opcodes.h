// Instruction set of the compiled-program code area.
//
// API note
//   kx::Op                 enum of the operation codes (kx::Op::Push == 1 ...).
//   kx::kOpcodes[code]     constexpr row for codes 0 .. 80: name, operand list,
//                          flags, run-time effect note. Rows with kValid
//                          clear (0, 4, 5, 6, 8, 36, 43) have no defined
//                          length: a walker must stop there.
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
  Push = 1, PushVar = 2, PushArg = 3, PushEnv = 6, FarCall = 7,
  Add = 9, Sub = 10, Mul = 11, Div = 12, Chs = 13, Conc = 14,
  Eq = 15, Ne = 16, Gt = 17, Lt = 18, Ge = 19, Le = 20, StrEq = 21, StrNeq = 22,
  And = 23, Or = 24, Not = 25, Ass = 26, Jump = 27, JTrue = 28, JFalse = 29,
  NearCall = 30, Builtin = 31, Ret = 32, RetV = 33, Pop = 34, Stop = 35, Swap = 36,
  EndF = 37, Case = 38, PreInc = 39, PostInc = 40, PreDec = 41, PostDec = 42,
  PushArr = 44, ArrAss = 45, RetSig = 46, Restart = 47,
  PushFile = 48, Line = 49, PopFile = 50, EndFile = 51, CallTsr = 52,
  PushVarW = 53, AssW = 54, PreIncW = 55, PostIncW = 56, PreDecW = 57, PostDecW = 58,
  AssInd = 59, AssIndW = 60, PushInd = 61, PushIndW = 62, PshIndArg = 63, AssIndArg = 64,
  JLabel = 65, BuiltinX = 66, ISwitch = 67, Line2 = 68,
  PropPut = 69, PropGet = 70, Method = 71, RetEvt = 72, AssObj = 73,
  JumpInd = 74, JumpTab = 75, JumpW = 76, DoEvent = 77, WaitEvent = 78, CallTsrW = 79,
  Mod = 80,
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

struct OpcodeInfo {
  std::string_view name;              // mnemonic used in listings
  std::array<Operand, 2> operands;    // in encoding order; None fills
  std::uint8_t flags;
  std::string_view effect;            // run-time effect, for the engine and traces
};

inline constexpr unsigned kMaxOpcode = 80;
inline constexpr unsigned kNameTableSize = 80;  // the engine's name table: codes 0..79

// Run-time effect of each code (a = second, b = top, as integers unless said).
inline constexpr std::string_view kEffects[kMaxOpcode + 1] = {
    "invalid: stops the task",
    "push the text",
    "push a copy of the variable",
    "push a copy of argument k of the current call (0 = pushed last)",
    "invalid: stops the task",
    "invalid: stops the task",
    "not executed: stops the task",
    "call: push return and link items (n arguments), pc = target",
    "invalid: stops the task",
    "b = top, a = second as integers; pop 2; push a + b",
    "push a - b",
    "push a * b (32-bit, wraps)",
    "push a / b truncated toward zero; b = 0 pushes \"\"",
    "replace top by its negation",
    "pop 2; push a then b, cut to MaxStringLength",
    "pop 2; push \"1\" if a = b as integers, else \"\"",
    "a != b as integers",
    "a > b",
    "a < b",
    "a >= b",
    "a <= b",
    "pop 2; push \"1\" if a = b as texts (case-sensitive)",
    "a != b as texts",
    "top false: jump, value stays; true: pop and go on",
    "top true: jump, value stays; false: pop and go on",
    "pop 1; push \"1\" if it was false, else \"\"",
    "pop 1; store in the variable cut to its size; push the stored value",
    "jump",
    "jump when top is true; pop 1 either way",
    "jump when top is false; pop 1 either way",
    "call with n arguments at the relative target",
    "builtin call: pop n arguments, dispatch, push the result unless waiting",
    "top level: stop the task; in a call: return, push \"\"",
    "top level: stop the task; in a call: v = top, return, push v",
    "pop 1",
    "stop the task",
    "not executed: stops the task",
    "as ret",
    "second = switch value, top = case value: equal: pop 2, go on; else pop 1 and jump",
    "variable + 1, push the new value",
    "push the old value, then variable + 1",
    "variable - 1, push the new value",
    "push the old value, then variable - 1",
    "invalid: stops the task",
    "i = top, pop 1; in bounds: push element i, else error 617 and push \"\"",
    "v = top, i = second, pop 2; in bounds: store, push it, else error 617, push \"\"",
    "leave onsignal: restore the saved pc, depth, frame and string top",
    "task restart: clean-up, pc 0, stack to base, values empty",
    "line mark: no effect",
    "line mark: no effect",
    "line mark: no effect",
    "end of code marker: stops the task if reached",
    "plug-in call: pop n arguments, call, push the result when still running",
    "as pushvar",
    "as ass",
    "as preinc",
    "as postinc",
    "as predec",
    "as postdec",
    "n = variable's value; valid: pop 1, store in variable n, push it; else error 618",
    "as assind",
    "n = variable's value; valid: push variable n, else error 618 and push \"\"",
    "as pushind",
    "as pushind with n from argument k",
    "as assind with n from argument k",
    "pc = target, restore the base (in onsignal: flags 0)",
    "as builtin with a 16-bit number",
    "k = variable as integer; 0 <= k < 16 and entry k set: jump by entry k, else by the default",
    "second name of line: stops the task if reached",
    "object property put: pop value and n arguments; push the value",
    "object property get: pop n arguments; push the result",
    "object method call: pop n arguments; push the result",
    "return from an event handler",
    "assign object slot from to object slot to",
    "k = top (not popped); 0 <= k < count: pc = table target k, restore the base; else error 999",
    "table marker: stops the task if reached",
    "pc = target",
    "run the next queued script event now",
    "no queued event: the task waits for one",
    "as calltsr with a 16-bit number",
    "pop 2; push a mod b (sign of a); b = 0 pushes \"\"",
};

namespace detail {
using O = Operand;
inline constexpr std::uint8_t V = kValid, X = kExecutes, E = kEmitted, L = kLineMark,
                              F = kEndsFlow;
inline constexpr std::uint8_t VXE = V | X | E;
}  // namespace detail

inline constexpr std::array<OpcodeInfo, kMaxOpcode + 1> kOpcodes = [] {
  using namespace detail;
  std::array<OpcodeInfo, kMaxOpcode + 1> t{};
  auto row = [&t](unsigned c, std::string_view n, std::uint8_t f, O a = O::None,
                  O b = O::None) { t[c] = OpcodeInfo{n, {a, b}, f, {}}; };
  row(0, "?0?", 0);
  row(1, "push", VXE, O::Text);
  row(2, "pushvar", VXE, O::VarB);
  row(3, "pusharg", VXE, O::ArgIndex);
  row(4, "?4?", 0);
  row(5, "?5?", 0);
  row(6, "pushenv", 0);
  row(7, "farcall", VXE, O::ArgCount, O::Abs);
  row(8, "?8?", 0);
  row(9, "add", VXE);
  row(10, "sub", VXE);
  row(11, "mul", VXE);
  row(12, "div", VXE);
  row(13, "chs", VXE);
  row(14, "conc", VXE);
  row(15, "eq", VXE);
  row(16, "ne", VXE);
  row(17, "gt", VXE);
  row(18, "lt", VXE);
  row(19, "ge", VXE);
  row(20, "le", VXE);
  row(21, "streq", VXE);
  row(22, "strneq", VXE);
  row(23, "and", VXE, O::Rel);
  row(24, "or", VXE, O::Rel);
  row(25, "not", VXE);
  row(26, "ass", VXE, O::VarB);
  row(27, "jump", VXE | F, O::Rel);
  row(28, "jtrue", V | X, O::Rel);
  row(29, "jfalse", VXE, O::Rel);
  row(30, "nearcall", V | X, O::ArgCount, O::Rel);
  row(31, "builtin", VXE, O::ArgCount, O::BuiltinB);
  row(32, "ret", VXE | F);
  row(33, "retv", VXE | F);
  row(34, "pop", VXE);
  row(35, "stop", VXE | F);
  row(36, "swap", 0);
  row(37, "endf", VXE | F);
  row(38, "case", VXE, O::Rel);
  row(39, "preinc", VXE, O::VarB);
  row(40, "postinc", VXE, O::VarB);
  row(41, "predec", VXE, O::VarB);
  row(42, "postdec", VXE, O::VarB);
  row(43, "?43?", 0);
  row(44, "pusharr", VXE, O::ArrayNr);
  row(45, "arrass", VXE, O::ArrayNr);
  row(46, "retsig", VXE | F);
  row(47, "restart", VXE | F);
  row(48, "pushfile", VXE | L, O::Text);
  row(49, "line", VXE | L, O::LineNr);
  row(50, "popfile", VXE | L, O::LineNr, O::Text);
  row(51, "endfile", V | E | F);
  row(52, "calltsr", VXE, O::ArgCount, O::PluginB);
  row(53, "pushvarw", VXE, O::VarW);
  row(54, "assw", VXE, O::VarW);
  row(55, "preincw", VXE, O::VarW);
  row(56, "postincw", VXE, O::VarW);
  row(57, "predecw", VXE, O::VarW);
  row(58, "postdecw", VXE, O::VarW);
  row(59, "assind", VXE, O::VarB);
  row(60, "assindw", VXE, O::VarW);
  row(61, "pushind", VXE, O::VarB);
  row(62, "pushindw", VXE, O::VarW);
  row(63, "pshindarg", VXE, O::ArgIndex);
  row(64, "assindarg", VXE, O::ArgIndex);
  row(65, "jlabel", VXE | F, O::Abs);
  row(66, "builtinx", VXE, O::ArgCount, O::BuiltinW);
  row(67, "iswitch", VXE | F, O::VarW, O::SwitchTable);
  row(68, "line", V | L, O::LineNr);
  row(69, "propput", VXE, O::ObjectCall);
  row(70, "propget", VXE, O::ObjectGet);
  row(71, "method", VXE, O::ObjectGet);
  row(72, "retevt", VXE | F, O::EventArgs);
  row(73, "assobj", VXE, O::ObjectW, O::ObjectW);
  row(74, "jumpind", VXE, O::Abs);
  row(75, "jumptab", V | E | F, O::JumpTable);
  row(76, "jumpw", VXE | F, O::Abs);
  row(77, "doevent", VXE);
  row(78, "waitevent", VXE);
  row(79, "calltsrw", VXE, O::ArgCount, O::PluginW);
  row(80, "mod", VXE);
  for (unsigned c = 0; c <= kMaxOpcode; ++c) t[c].effect = kEffects[c];
  return t;
}();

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
