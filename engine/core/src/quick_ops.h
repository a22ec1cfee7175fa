// The codes the interpreter runs: the file's, named as in kx::Op, and the
// engine's own, which the loader writes over verified code so that work done
// on every run of an instruction is done once at load. Only the code byte
// (and a push's own text) is rewritten: a jump to an instruction inside a
// joined run still finds it intact.
#pragma once
#include <cstdint>
#include <vector>

#include "kx/opcodes.h"

namespace quick {

inline constexpr unsigned kThenPopBit = 0x80;

enum class Step : std::uint8_t {
#define OPCODE(code, name, ...) name = code,
#include "kx/opcode_rows.inc"
#undef OPCODE

  // A push of a plain decimal literal of one digit: p[0] its value.
  PushDigit = 0xF0,
  // A push of a plain decimal literal of 2 to 9 digits: p[0..3] its value,
  // p[4..5] the instruction's length.
  PushInt = 0xF1,
  // A push of a variable (8- or 16-bit number) followed by a quickened push,
  // a comparison and a conditional jump: the test and the jump in one.
  VarTestJump = 0xF2, VarWTestJump = 0xF3,
  // A quickened push followed by +, - or *: the top item changes in place.
  DigitArith = 0xF4, IntArith = 0xF5,
  // A push of a variable (8- or 16-bit number) followed by a literal's push
  // and +, - or *: the result pushed in one.
  VarArith = 0xF6, VarWArith = 0xF7,
  // `a = a op X` with +, - or * whose value is dropped, X a literal, a
  // variable, or a variable combined with a literal by +, - or *; the W forms
  // for a 16-bit a.
  SelfUpdateLit = 0xF8, SelfUpdateLitW = 0xF9, SelfUpdateVar = 0xFA, SelfUpdateVarW = 0xFB,
  SelfUpdateVarLit = 0xFC, SelfUpdateVarLitW = 0xFD,
  // +, - or * followed by an assignment and a pop: the result stored in one.
  AddStore = 0xE0 + Add, SubStore = 0xE0 + Sub, MulStore = 0xE0 + Mul,
  // An assignment or increment followed by a pop: the pop runs with it.
  AssPop = kThenPopBit | Ass, AssWPop = kThenPopBit | AssW,
  PreIncPop = kThenPopBit | PreInc, PostIncPop = kThenPopBit | PostInc,
  PreDecPop = kThenPopBit | PreDec, PostDecPop = kThenPopBit | PostDec,
  PreIncWPop = kThenPopBit | PreIncW, PostIncWPop = kThenPopBit | PostIncW,
  PreDecWPop = kThenPopBit | PreDecW, PostDecWPop = kThenPopBit | PostDecW,
};

constexpr std::uint8_t code_of(Step s) { return static_cast<std::uint8_t>(s); }

// The file's code of an engine code (its first instruction's).
kx::Op original(Step s);

// Rewrites the instructions of verified code.
void quicken_code(std::vector<std::uint8_t>& code);

}  // namespace quick
