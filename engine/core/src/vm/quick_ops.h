// Engine-private operation codes the loader writes over verified code, so
// the interpreter does at load what it would otherwise do on every run of an
// instruction. Only the code byte (and a push's own text) is rewritten: a
// jump to the instruction after a joined pair still finds it intact.
#pragma once
#include <cstdint>
#include <vector>

namespace quick {

// A push of a plain decimal literal of one digit: p[0] its value.
constexpr unsigned kPushDigit = 0xF0;
// A push of a plain decimal literal of 2 to 9 digits: p[0..3] its value,
// p[4..5] the instruction's length.
constexpr unsigned kPushInt = 0xF1;
// A push of a variable (8- or 16-bit number) followed by a quickened push, a
// comparison and a conditional jump: the test and the jump in one.
constexpr unsigned kVarTestJump = 0xF2, kVarWTestJump = 0xF3;
// A quickened push followed by +, - or *: the top item changes in place.
constexpr unsigned kDigitArith = 0xF4, kIntArith = 0xF5;
// A push of a variable (8- or 16-bit number) followed by a literal's push
// and +, - or *: the result pushed in one.
constexpr unsigned kVarArith = 0xF6, kVarWArith = 0xF7;
// An update of a variable by itself: `a = a op X` with +, - or * whose value
// is dropped, X a literal (form 0), a variable (form 1) or a variable
// combined with a literal by +, - or * (form 2). The code is
// kSelfUpdate + 2 * form, plus 1 when a's number is 16-bit.
constexpr unsigned kSelfUpdate = 0xF8;
// Added to +, - or * (9, 10, 11) followed by an assignment and a pop: the
// result stored in one.
constexpr unsigned kArithStore = 0xE0;
// Or'ed into an assignment's or increment's code: the pop that follows it
// runs with it.
constexpr unsigned kThenPop = 0x80;

// The file's code of a rewritten instruction.
unsigned original(unsigned op);

// Rewrites the instructions of verified code.
void quicken_code(std::vector<std::uint8_t>& code);

}  // namespace quick
