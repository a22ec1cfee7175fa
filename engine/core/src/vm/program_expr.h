// The loader's expression steps (expr_ops.h): where one can stand and what
// it takes, and its micro-code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "quick_ops.h"

namespace quick {

// The variables' and arrays' sizes, for the room the plain instructions
// take, and the program's texts, where the micro-code's literal texts go
// (see X::ArgText).
struct ProgramShape {
  const std::vector<std::uint16_t>& varLengths;
  const std::vector<ArrayDesc>& arrays;
  std::vector<char16_t>& texts;
};

// The expression step that can stand at instruction i (an index in
// 'starts'): its code and the instructions it takes (its consumer
// included); Unused0 and 0 when there is none worth it.
struct ExprPlan {
  Step code = Step::Unused0;
  std::size_t count = 0;
};
ExprPlan plan_expression(const std::uint8_t* code, const std::vector<std::uint32_t>& starts, std::size_t i,
                         const ProgramShape& shape);

// Reads the expression step at instruction i, planned before, once the code
// is final: its micro-code, appended to 'ops'.
void read_expression(const std::uint8_t* code, const std::vector<std::uint32_t>& starts, std::size_t i,
                     const ProgramShape& shape, std::vector<ExprOp>& ops);

// Writes the micro-code of the plain calls (farcall, nearcall), found by
// their offsets in joinedAt, and the entry test after every call's To, once
// the code and the joined steps' operands are final.
void write_calls(LoadedProgram& p, const std::vector<std::uint32_t>& starts);

// Gives every Call whose callee starts with an expression step or a call
// step that step's micro-code (its 'var'), so that the call goes on to it
// without looking it up; once the loops are marked, whose tests are the
// interpreter's.
void link_call_entries(LoadedProgram& p);

// The two operations an operator on its first operand in one (X::ArgAddVar
// on) stands for, where e is one.
bool split_first_operand(const ExprOp& e, ExprOp& load, ExprOp& binary);

}  // namespace quick
