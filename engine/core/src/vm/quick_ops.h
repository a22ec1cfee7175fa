// The codes the interpreter runs: the file's, named as in kx::Op, and the
// engine's own, which the loader writes over verified code so that work done
// on every run of an instruction is done once at load. Only the code byte, a
// push's own text, a line mark's number and a jump's target are rewritten:
// a jump to an instruction inside a joined run still finds it intact.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/task.h"
#include "kx/instruction.h"
#include "kx/opcodes.h"

namespace quick {

inline constexpr unsigned kThenPopBit = 0x80;

enum class Step : std::uint8_t {
#define OPCODE(code, name, ...) name = code,
#include "kx/opcode_rows.inc"
#undef OPCODE

  // A line mark: p[0..3] where control goes on, past the line marks and
  // jumps that follow it.
  Skip = 0xD0,
  // A push of a plain decimal literal of one digit: p[0] its value.
  PushDigit = 0xF0,
  // A push of a plain decimal literal of 2 to 9 digits: p[0..3] its value,
  // p[4..5] the instruction's length.
  PushInt = 0xF1,
  // A push of a variable (8- or 16-bit number) followed by a quickened push,
  // a comparison and a conditional jump: the test and the jump in one.
  VarTestJump = 0xF2, VarWTestJump = 0xF3,
  // A quickened push followed by an arithmetic instruction (+, -, *, / or
  // mod): the top item changes in place.
  DigitArith = 0xF4, IntArith = 0xF5,
  // A push of a variable (8- or 16-bit number) followed by a literal's push
  // and an arithmetic instruction: the result pushed in one.
  VarArith = 0xF6, VarWArith = 0xF7,
  // `a = a op X` with +, - or * whose value is dropped, X a literal, a
  // variable, or a variable combined with a literal by +, - or *; the W forms
  // for a 16-bit a.
  SelfUpdateLit = 0xF8, SelfUpdateLitW = 0xF9, SelfUpdateVar = 0xFA, SelfUpdateVarW = 0xFB,
  SelfUpdateVarLit = 0xFC, SelfUpdateVarLitW = 0xFD,
  // `a = a op arr[i]` likewise, the element's index a variable.
  SelfUpdateElem = 0xCA, SelfUpdateElemW = 0xCB,
  // `arr[i] = X` with X a literal, a variable combined with a literal or two
  // variables combined by an arithmetic instruction, and `arr[i] = arr[i]
  // op L` with +, - or *, the value dropped; the W forms for a 16-bit i.
  ElemStore = 0xCC, ElemStoreW = 0xCD, ElemUpdateLit = 0xCE, ElemUpdateLitW = 0xCF,
  // `a = a & L` with L a literal, the value dropped: L appended in place.
  AppendLit = 0xC8, AppendLitW = 0xC9,
  // A push of a variable followed by pusharr: the element at the variable's
  // value pushed in one.
  VarElement = 0xC0, VarWElement = 0xC1,
  // Pushes of two variables (the first 8- or 16-bit) followed by an
  // arithmetic instruction: the result pushed in one.
  VarVarArith = 0xC4, VarWVarArith = 0xC5,
  // A push of an argument followed by a quickened push, then a comparison and
  // a conditional jump, or an arithmetic instruction: as VarTestJump, VarArith.
  ArgTestJump = 0xC2, ArgArith = 0xC3,
  // Pushes of two arguments followed by a comparison and a conditional
  // jump: the test and the jump in one.
  ArgArgTestJump = 0xB5,
  // A push of an argument followed by a call (nearcall or farcall).
  ArgCall = 0xBB,
  // A quickened push followed by a comparison and a conditional jump: the top
  // tested against the literal and dropped.
  DigitTestJump = 0xC6, IntTestJump = 0xC7,
  // +, - or * followed by retv: the result returned in one.
  AddRet = 0xD1, SubRet = 0xD2, MulRet = 0xD3,
  // A push of an argument followed by retv: the argument returned in one.
  RetArg = 0xD4,
  // A push of a variable (8- or 16-bit number) followed by retv: the
  // variable's value returned in one.
  RetVar = 0xB0, RetVarW = 0xB1,
  // A push of a variable (8- or 16-bit number) whose text is only read
  // (by a builtin, a comparison, arithmetic, a test or an append to it)
  // before anything can change it: the text is borrowed, not copied (see
  // kItemBorrowed).
  BorrowVar = 0xB2, BorrowVarW = 0xB3,
  // conc followed by an assignment and a pop (AssPop or AssWPop): where the
  // left operand is the assigned variable's borrowed text, the right one is
  // appended to the variable in place.
  ConcAssPop = 0xB4,
  // ArgArith followed by a call (nearcall or farcall): the result is the
  // call's last argument.
  ArgArithCall = 0xD5,
  // An increment or decrement of an 8-bit variable whose value is dropped,
  // followed (past line marks and jumps) by VarTestJump on that variable: a
  // for loop's step and test in one.
  PreIncTest = 0xD6, PostIncTest = 0xD7, PreDecTest = 0xD8, PostDecTest = 0xD9,
  // +, - or * followed by an assignment and a pop: the result stored in one.
  AddStore = 0xE0 + Add, SubStore = 0xE0 + Sub, MulStore = 0xE0 + Mul,
  // An assignment or increment followed by a pop: the pop runs with it.
  AssPop = kThenPopBit | Ass, AssWPop = kThenPopBit | AssW,
  PreIncPop = kThenPopBit | PreInc, PostIncPop = kThenPopBit | PostInc,
  PreDecPop = kThenPopBit | PreDec, PostDecPop = kThenPopBit | PostDec,
  PreIncWPop = kThenPopBit | PreIncW, PostIncWPop = kThenPopBit | PostIncW,
  PreDecWPop = kThenPopBit | PreDecW, PostDecWPop = kThenPopBit | PostDecW,
  ArrAssPop = kThenPopBit | ArrAss,
  // The first instruction of an expression step (expr_ops.h): a variable's
  // push (8- or 16-bit number), an argument's or a quickened literal's (a
  // digit or a longer number, their operands as PushDigit's and PushInt's).
  ExprVar = 0xDA, ExprVarW = 0xDB, ExprArg = 0xDC, ExprDigit = 0xDD, ExprInt = 0xDE,
};

constexpr std::uint8_t code_of(Step s) { return static_cast<std::uint8_t>(s); }

// The file's code of an engine code (its first instruction's).
constexpr kx::Op original(Step s) {
  using kx::Op;
  switch (s) {
    case Step::PushDigit: case Step::PushInt: case Step::DigitArith: case Step::IntArith:
    case Step::DigitTestJump: case Step::IntTestJump: case Step::ExprDigit: case Step::ExprInt:
      return Op::Push;
    case Step::ExprVar: case Step::BorrowVar: return Op::PushVar;
    case Step::BorrowVarW: return Op::PushVarW;
    case Step::ConcAssPop: return Op::Conc;
    case Step::ExprVarW: return Op::PushVarW;
    case Step::ExprArg: return Op::PushArg;
    case Step::VarTestJump: case Step::VarArith: case Step::SelfUpdateLit: case Step::SelfUpdateVar:
    case Step::SelfUpdateVarLit: case Step::SelfUpdateElem: case Step::AppendLit: case Step::VarElement:
    case Step::VarVarArith: case Step::ElemStore: case Step::ElemUpdateLit: case Step::RetVar:
      return Op::PushVar;
    case Step::VarWTestJump: case Step::VarWArith: case Step::SelfUpdateLitW: case Step::SelfUpdateVarW:
    case Step::SelfUpdateVarLitW: case Step::SelfUpdateElemW: case Step::AppendLitW: case Step::VarWElement:
    case Step::VarWVarArith: case Step::ElemStoreW: case Step::ElemUpdateLitW: case Step::RetVarW:
      return Op::PushVarW;
    case Step::ArgTestJump: case Step::ArgArith: case Step::RetArg: case Step::ArgArithCall: case Step::ArgArgTestJump:
    case Step::ArgCall:
      return Op::PushArg;
    case Step::Skip: return Op::Line;
    case Step::PreIncTest: return Op::PreInc;
    case Step::PostIncTest: return Op::PostInc;
    case Step::PreDecTest: return Op::PreDec;
    case Step::PostDecTest: return Op::PostDec;
    case Step::AddStore: case Step::AddRet: return Op::Add;
    case Step::SubStore: case Step::SubRet: return Op::Sub;
    case Step::MulStore: case Step::MulRet: return Op::Mul;
    default: return Op(static_cast<std::uint8_t>(s) & ~kThenPopBit);
  }
}

// original() of every code, for the interpreter's hot path.
inline constexpr std::array<kx::Op, 256> kOriginal = [] {
  std::array<kx::Op, 256> table{};
  for (unsigned c = 0; c < 256; ++c) table[c] = original(Step(c));
  return table;
}();

// The code of a variable's push at 'at', whatever it was joined into: its
// variable; 'at' moves past it.
[[gnu::always_inline]] inline unsigned take_var(const std::uint8_t* code, std::uint32_t& at) {
  bool wide = kOriginal[code[at]] == kx::Op::PushVarW;
  unsigned v = wide ? kx::ReadU16(code + at + 1) : code[at + 1];
  at += wide ? 3 : 2;
  return v;
}

// The value of the quickened push at 'at', whatever it was joined into;
// 'at' moves past it.
inline constexpr std::uint32_t kDigitPushLength = 5;  // the code, one character and its terminator
[[gnu::always_inline]] inline std::int32_t take_literal(const std::uint8_t* code, std::uint32_t& at) {
  const std::uint8_t* q = code + at;
  Step s = Step(q[0]);
  if (s == Step::PushDigit || s == Step::DigitArith || s == Step::DigitTestJump || s == Step::ExprDigit) {
    at += kDigitPushLength;
    return q[1];
  }
  at += kx::ReadU16(q + 5);
  return static_cast<std::int32_t>(kx::ReadU32(q + 1));
}

// Where control goes on from 'next' without running anything: the loader
// pointed line marks and jumps at it (see Step::Skip), so one of them leads
// there. A loop of jumps still runs as steps, which return to the scheduler.
[[gnu::always_inline]] inline std::uint32_t go_on(const std::uint8_t* code, std::uint32_t next) {
  Step s = Step(code[next]);
  if (s == Step::Skip) return kx::ReadU32(code + next + 1);
  if (s == Step::Jump) return static_cast<std::uint32_t>(next + 1 + kx::ReadI16(code + next + 1));
  return next;
}

// The first instruction of an expression step.
constexpr bool is_expression(Step s) { return s >= Step::ExprVar && s <= Step::ExprInt; }

// Joined steps that store a number and push nothing when they run whole,
// which a loop run as one (loop_ops.h) takes as micro-code.
constexpr bool is_pass_step(Step s) {
  return (s >= Step::SelfUpdateLit && s <= Step::SelfUpdateVarLitW) || s == Step::SelfUpdateElem ||
         s == Step::SelfUpdateElemW || (s >= Step::ElemStore && s <= Step::ElemUpdateLitW);
}

// Rewrites the instructions of a program's verified code. Line marks stay
// where they are and on the paths through them when the interpreter stops at
// them. The operands of joined steps that read them from 'joined' go there,
// found through 'joinedAt' by the step's offset; expression steps' micro-code
// goes to 'exprOps'. The program's variable and array sizes must be known.
// Where the interpreter stops at line marks, no loop runs as one.
void quicken_code(LoadedProgram& p, bool keepLineMarks);

}  // namespace quick
