// Loops run as one: the loader writes the steps reachable from a loop's
// test (up to kLoopSteps of the kinds that push nothing when they run whole:
// expression steps that store or test, tests of a variable, increments,
// joined stores, iswitch) as one stretch of micro-code (expr_ops.h), which the
// interpreter runs in a function of its own, going round without coming
// back to its dispatch. Each step still counts against the time slice; a
// step that cannot run whole (an index out of bounds, an argument longer
// than a number) or a step of another kind hands control back to the
// interpreter at that step, which runs it as it stands.
#pragma once
#include <cstdint>

#include "engine/numeric_forms.h"
#include "expr_ops.h"

namespace quick {

// The comparisons, in their binary operators' order (expr_ops.h), and how
// each compares.
#define QEL_LOOP_COMPARES(X) X(Eq, ==) X(Ne, !=) X(Gt, >) X(Lt, <) X(Ge, >=) X(Le, <=)

// The loop's own micro-instructions, past the expression steps' codes. The
// stretch starts with Room (the most its expression steps push), then the
// loop's test; a jump's k (JumpIfTrue's, To's) is the index of the first
// operation of a step, which a jump counts against the slice.
enum class L : std::uint8_t {
  Step = kMicroCodes,  // never run: before each step's operations, k the step's offset in the code
  // Variable 'var', moved by 'small' (an int8), tested against k..k+span (the
  // next operation's k): JumpIfTrue and To follow, where control goes when
  // it is in range and when not.
  IncRange,
  VarRange,            // the same for variable 'var' as it stands
  Inc,                 // variable 'var' moved by 'small' (an int8)
  // The joined stores (is_pass_step) on variable or index 'var', their
  // operands the joined step k; To follows. SelfUpdateLit and SelfUpdateVar
  // carry their operands themselves: 'small' the arithmetic code shifted
  // left by one, k the literal or the variable. A self-update (the first
  // three) whose To leads to its variable's VarRange has bit 0 of 'small' set.
  SelfUpdateLit, SelfUpdateVar, SelfUpdateVarLit, SelfUpdateElem, ElemStore, ElemUpdateLit,
  // A number stored in an element: k, which the elements' room holds whole,
  // into the element of array 'small' at variable 'var'; To follows.
  ElemStoreLit,
  // An expression step that is only a comparison of variable 'var' with a
  // variable, and its jump: the comparison operation, the JumpIfTrue or
  // JumpIfFalse and To follow, read where they stand; 'small' is 1 when the
  // jump is a JumpIfTrue. (A comparison with a number is a VarRange.)
#define QEL_LOOP_TEST_CODES(name, rel) Test##name,
  QEL_LOOP_COMPARES(QEL_LOOP_TEST_CODES)
#undef QEL_LOOP_TEST_CODES
  TestElem,  // the same for the truth of an element at variable 'var': ElemTruth follows
  Exit,                // control goes back to the interpreter at k
  // A To whose step is written right after it (past that step's Step): the
  // way on is found by position, not by loading k, so the next operation's
  // address does not wait for a load. A JumpIfTrue or JumpIfFalse whose step
  // follows its To the same way has 'small' set.
  Next,
  // Never run: an expression step that is a loop's test has its Room's
  // 'small' set and a Head before it, k the index of its stretch.
  Head,
  // An iswitch on variable 'var': kx::kSwitchEntries To follow, where
  // control goes for the values 0 to 15 and for any other.
  Switch,
  // A literal text's push, its store in variable 'var' and the pop: the
  // text at code offset k, of the next operation's 'var' characters; where
  // 'small' is set it reads as the next operation's k (as its push marks
  // it). To follows that operation.
  StoreText,
  // The engine's own numeric forms (engine/numeric_forms.h) called in place
  // while the builtins' table holds them, on acc and the operand as
  // NumericVar, NumericLit and NumericSaved take it; the last, on variable
  // 'var' and the number k, is a LoadVar and the NumericLit after it.
#define QEL_LOOP_FORM_CODES(name) name##_Var, name##_Lit, name##_Saved, name##_VarLit,
  QEL_OWN_NUMERIC_FORMS(QEL_LOOP_FORM_CODES)
#undef QEL_LOOP_FORM_CODES
  // LoadVar and the Save after it as one: acc = variable 'var', put aside.
  SaveVar,
  // A StoreNumber whose To is a Next: on by position without testing it.
  StoreNumberOn,
  // An Inc whose To leads to its variable's VarRange: straight into the
  // test, which takes the value as stored (as a self-update's bit 0 does).
  IncTested,
  // An expression step that is only a comparison of the texts of an element
  // at variable 'var' and of a variable, and its jump: the TextEqElemVar,
  // the JumpIfTrue or JumpIfFalse and To follow, read where they stand;
  // 'small' as TestEq's.
  TestTextElem,
};
inline constexpr unsigned kLoopCodes = static_cast<unsigned>(L::TestTextElem) + 1;

constexpr ExprOp loop_op(L code, std::uint8_t small = 0, std::uint16_t var = 0, std::int32_t k = 0) {
  return ExprOp{static_cast<std::uint8_t>(code), small, var, k};
}

// The most steps a loop's stretch holds.
inline constexpr unsigned kLoopSteps = 64;

// Where a loop run as one hands back to the interpreter, and the steps left
// in the slice.
struct LoopEnd {
  std::uint32_t next;
  std::uint32_t left;
};

// Runs the stretch (its Room already checked) with 'left' steps (at least 1).
LoopEnd run_loop(TaskContext* t, const ExprOp* stretch, std::uint32_t left);

// Writes the stretches of the program's loops after its expression steps'
// micro-code and marks their tests (JoinedStep::loop, or a Head before an
// expression step's Room). 'starts' are the offsets of the code's
// instructions.
void mark_loops(LoadedProgram& p, const std::vector<std::uint32_t>& starts);

}  // namespace quick
