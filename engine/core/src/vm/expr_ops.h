// Expression steps: a statement's or a test's integer expression, read at
// load into micro-instructions run on an accumulator, in place of the pushes,
// arithmetic and comparisons of its instructions. The loader writes them;
// the interpreter runs them (expr_eval.h).
#pragma once
#include <cstdint>

#include "engine/task.h"

namespace quick {

// Binary operators, in the file's order of their instructions (add to div,
// then mod; eq to le).
#define QEL_EXPR_BINARY(X) X(Add) X(Sub) X(Mul) X(Div) X(Mod) X(Eq) X(Ne) X(Gt) X(Lt) X(Ge) X(Le)

// 'acc' is the accumulator, 'saved' a few values put aside while a right
// operand is worked out. A step's micro-code is Room, the value's code, then
// what takes the value (an end) and To.
enum class X : std::uint8_t {
  Room,       // the plain instructions push at most 'var' items and 'k' characters
  LoadVar,    // acc = variable 'var' read as an integer
  LoadArg,    // acc = argument 'small' of the current call read as an integer
  LoadLit,    // acc = k
  TruthVar,   // acc = 1 when variable 'var' is true, else 0
  TruthArg,   // the same for argument 'small'
  Elem,       // acc = element acc of array 'small' read as an integer
  ElemTruth,  // acc = 1 when element acc of array 'small' is true, else 0
  Save,       // saved value = acc
  Neg,        // acc = -acc
  Not,        // acc = 1 when acc is 0, else 0
  // acc = acc op the operand: a variable, an argument, k, or the value saved
  // last (which then is the left operand and is dropped).
#define QEL_EXPR_OPERANDS(op) op##Var, op##Arg, op##Lit, op##Saved,
  QEL_EXPR_BINARY(QEL_EXPR_OPERANDS)
#undef QEL_EXPR_OPERANDS
  // The ends, by what the value is: a number written in decimal, a truth
  // value ("1" or the empty text), or a quotient or remainder, which is the
  // empty text when its divisor was 0. Each is followed by To.
  PushNumber, PushTruth, PushQuotient,                 // pushed
  StoreNumber, StoreTruth, StoreQuotient,              // stored in To's variable
  StoreElemNumber, StoreElemTruth, StoreElemQuotient,  // stored in element (saved) of To's array
  ReturnNumber, ReturnTruth, ReturnQuotient,           // returned from the call
  ReturnVar, ReturnElem,  // variable 'var' or element acc of array 'small' returned from the call
  JumpIfTrue, JumpIfFalse,                             // to k when true (false), else on at To
  // The value of variable 'var', argument 'small', element acc of array
  // 'small' or the number k copied into To's variable.
  CopyVar, CopyArg, CopyElem, CopyNumber,
  // The value of variable 'var', argument 'small' or element acc of array
  // 'small' copied into element (saved) of To's array.
  CopyVarToElem, CopyArgToElem, CopyElemToElem,
  To,         // 'var': the stored variable, 'small': the stored array, k: where control goes on
};

inline constexpr unsigned kOperandForms = 4;
inline constexpr std::uint8_t kFirstBinary = static_cast<std::uint8_t>(X::AddVar);
inline constexpr unsigned kMicroCodes = static_cast<unsigned>(X::To) + 1;

constexpr ExprOp expr_op(X code, std::uint8_t small = 0, std::uint16_t var = 0, std::int32_t k = 0) {
  return ExprOp{static_cast<std::uint8_t>(code), small, var, k};
}

// Values put aside at most while an expression runs.
inline constexpr unsigned kExprSaved = 8;

}  // namespace quick
