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

// A call step's values, pushed one after the other (none ends the step): acc
// as a number, a truth value or a quotient; a copy of variable 'var', of
// argument 'small' (its 'var': that argument's place below the frame's link,
// small + 2), of element acc of array 'small'; a literal number k of
// 'small' characters; argument 'small' (its place in 'var' too) or variable
// 'var' plus k (less a literal is plus its negative); then the call of
// 'small' arguments at k ('var': the micro-code of the callee's first step
// where the loader linked it, else 0), followed by To (k: where the call
// returns) and the callee's entry test (kEntryOps below). A plain call (farcall, nearcall) has micro-code of its
// own: Room, Call, To and the entry test. PutArgs2 to PutArgs6 are PutArgAdd
// and the PutArgAdds after it, 2 to 6 in all, in one ('small': the farthest
// place among them): arguments passed on without a dispatch between them.
// Only the call runner runs these; the others' tables name each by
// QEL_CALL_CODES.
#define QEL_CALL_CODES(X)                                                                                 \
  X(PutNumber) X(PutTruth) X(PutQuotient) X(PutVar) X(PutArg) X(PutElem) X(PutLit) X(PutArgAdd) X(PutVarAdd) \
  X(Call) X(PutArgs2) X(PutArgs3) X(PutArgs4) X(PutArgs5) X(PutArgs6)
// The ends of a step whose value is the result of the builtin run last
// (Pure): pushed, or stored in To's variable, as the call and an assignment
// would. The step's Room has kRoomResult.
#define QEL_BUILTIN_CODES(X) X(PushResult) X(StoreResult)
// A step that takes items below its start as operands: Drop 'small' of them
// first (it pushes nothing before its end), then LoadStack reads the one
// 'small' places above the new depth as an integer into acc. Only the
// expression step and the call runner run these.
#define QEL_STACK_CODES(X) X(Drop) X(LoadStack)
#define QEL_UNRUN_LABEL(name) &&L_Unrun,

// 'acc' is the accumulator, 'saved' a few values put aside while a right
// operand is worked out. A step's micro-code is Room, the value's code, then
// what takes the value (an end) and To.
enum class X : std::uint8_t {
  Room,       // the plain instructions push at most 'var' items and 'k' characters; 'small' see kRoomLoop
  LoadVar,    // acc = variable 'var' read as an integer
  LoadArg,    // acc = argument 'small' of the current call read as an integer
  LoadLit,    // acc = k
  TruthVar,   // acc = 1 when variable 'var' is true, else 0
  TruthArg,   // the same for argument 'small'
  Elem,       // acc = element acc of array 'small' read as an integer
  ElemTruth,  // acc = 1 when element acc of array 'small' is true, else 0
  // acc = 1 when the text of variable 'var' (of argument 'small') is the
  // literal, else 0: the literal text at code offset k, or the writing of
  // the number k, as 'small' ('var') says (TextForm).
  VarTextIs, ArgTextIs,
  VarAdd,      // acc = variable 'var' read as an integer, plus k
  ElemVar,     // acc = element (variable 'var') of array 'small' read as an integer
  ElemVarAdd,  // the same at variable 'var' plus k
  Save,       // saved value = acc
  Neg,        // acc = -acc
  Not,        // acc = 1 when acc is 0, else 0
  // A builtin's argument, put at place 'small' of the call globals' places
  // (BuiltinArg): acc as a number, a truth value or a quotient; variable
  // 'var' or element acc of array 'var' where it lies; argument 'var' of the
  // current call (k: the step's room, where it counted the argument as a
  // number); the number k; the literal text at k in the program's texts;
  // the result of the builtin run just before.
  ArgNumber, ArgTruth, ArgQuotient, ArgVar, ArgElem, ArgArg, ArgLit, ArgText, ArgResult,
  // Builtin 'var', which only computes (PureArgs), run on the k & 0xFF
  // arguments from place 'small' on; acc = its result read as an integer,
  // or as a truth value where k has kPureTruth; where k has kPureResult the
  // result is taken as it is (by ArgResult or an end) and acc stays.
  Pure,
  // Whether the push of that result (which may be a text) fits where the
  // plain instructions would push it, above 'var' - 1 items and k
  // characters at most from the step's start; if not, the step runs as it
  // stands.
  ResultRoom,
  // acc = 1 when the texts at places 'small' and 'small' + 1 are equal, else 0.
  TextEq,
  // acc = 1 when two values' texts are equal, else 0 (the other way round
  // where 'negate'), each read where it lies: variables 'var' and k ('small'
  // the negate); element acc of array 'small' and variable 'var' (k the
  // negate); element (saved) of array 'small' and element acc of array 'var'
  // (k the negate).
  TextEqVars, TextEqElemVar, TextEqElems,
  // acc = acc op the operand: a variable, an argument, k, or the value saved
  // last (which then is the left operand and is dropped).
#define QEL_EXPR_OPERANDS(op) op##Var, op##Arg, op##Lit, op##Saved,
  QEL_EXPR_BINARY(QEL_EXPR_OPERANDS)
#undef QEL_EXPR_OPERANDS
  // acc = an argument or a variable op a variable, an argument or k, in
  // one: argument 'small' (then the variable 'var', the argument k or k),
  // or variable 'var' (then the variable k, the argument 'small' or k).
#define QEL_EXPR_FIRSTS(op) Arg##op##Var, Arg##op##Arg, Arg##op##Lit, Var##op##Var, Var##op##Arg, Var##op##Lit,
  QEL_EXPR_BINARY(QEL_EXPR_FIRSTS)
#undef QEL_EXPR_FIRSTS
  // acc = builtin 'var' (which has a numeric form) on acc and the operand:
  // variable k read as an integer, the number k, or acc with the value
  // saved last as its left operand (which then is dropped).
  NumericVar, NumericLit, NumericSaved,
  // acc = builtin 'var' (which has a texts form) on two texts read where
  // they lie: variables k & 0xFFFF and k >> 16, or the arguments at places
  // 'small' and 'small' + 1.
  TextsVars, TextsPlaces,
  // Pure's work, its result taken as it is, for a builtin with a piece form
  // whose result is stored or pushed: the form's piece where it lies, which
  // only its length ends.
  Piece,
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
  // A call's values and the call (QEL_CALL_CODES), a builtin's
  // (QEL_BUILTIN_CODES), the reads of items below a step (QEL_STACK_CODES).
#define QEL_CALL_ENUM(name) name,
  QEL_CALL_CODES(QEL_CALL_ENUM)
  QEL_BUILTIN_CODES(QEL_CALL_ENUM)
  QEL_STACK_CODES(QEL_CALL_ENUM)
#undef QEL_CALL_ENUM
  To,         // 'var': the stored variable, 'small': the stored array, k: where control goes on
};

// Room's 'small': the step is a loop's test (loop_ops.h), a call's values and
// the call, or a step that ends with a builtin's result (QEL_BUILTIN_CODES).
inline constexpr std::uint8_t kRoomLoop = 1, kRoomCall = 2, kRoomResult = 3;
inline constexpr std::int32_t kPureTruth = 0x100, kPureResult = 0x200;

// Variables whose text a push borrows rather than copies (see
// Step::BorrowVar): longer than copy_short copies without a library call.
inline constexpr std::uint16_t kBorrowFrom = 17;

// After a call's To, the test its callee starts with where that tests its
// arguments (ArgTestJump, ArgArgTestJump), in kEntryOps operations the
// loader writes once the code is final (To's code, never run):
//   [0] small: the tested argument; var: what the test is (EntryTest),
//       the comparison's file code in bits 8-15; k: the range's lowest number
//   [1] small: the argument compared with it; k: the range's span (its
//       highest number less its lowest)
//   [2], [3] where control goes when the test holds and when not: k the
//       step; var: what that step is (EntryEnd); small: the argument a
//       RetArg returns
inline constexpr unsigned kEntryOps = 4;
enum EntryTest : std::uint16_t {
  kEntryNone = 0, kEntryRange = 1, kEntryCompare = 2, kEntryKinds = 3,
  kEntryThenPop = 4,  // the call returns to a pop
};
enum EntryEnd : std::uint16_t { kEndOther = 0, kEndRetArg = 1, kEndRet = 2 };

enum TextForm : std::uint8_t { kTextAt = 0, kTextOfNumber = 1 };

inline constexpr unsigned kOperandForms = 4;
inline constexpr std::uint8_t kFirstBinary = static_cast<std::uint8_t>(X::AddVar);
// The binary operators with their first operand (ArgAddVar on): an argument
// or a variable, each with the operand forms but Saved.
inline constexpr unsigned kFirstForms = 6;
#define QEL_EXPR_COUNT(op) +1
inline constexpr unsigned kBinaryOps = 0 QEL_EXPR_BINARY(QEL_EXPR_COUNT);
#undef QEL_EXPR_COUNT
inline constexpr std::uint8_t kFirstOperands = static_cast<std::uint8_t>(X::ArgAddVar);
inline constexpr unsigned kMicroCodes = static_cast<unsigned>(X::To) + 1;

constexpr ExprOp expr_op(X code, std::uint8_t small = 0, std::uint16_t var = 0, std::int32_t k = 0) {
  return ExprOp{static_cast<std::uint8_t>(code), small, var, k};
}

// Values put aside at most while an expression runs.
inline constexpr unsigned kExprSaved = 8;

}  // namespace quick
