// Loops run as one (loop_ops.h): a stretch's micro-code on an accumulator,
// each operation leading straight to the next one's label. The expression
// steps' operations run as in the interpreter's expression step; where one
// could not run whole there, control goes back to the interpreter at the
// step it belongs to, with the step not counted.
#include "expr_eval.h"
#include "loop_ops.h"
#include "kx/opcodes.h"
#include "quick_ops.h"
#include "stack_ops.h"

namespace quick {

namespace {

// Element i of array a: false when i is out of its bounds, else 'd' the
// array and 'c' what is known of the element's number.
[[gnu::always_inline]] inline bool element_in(TaskContext* t, unsigned a, std::int32_t i, const ArrayView*& d, VarNumber*& c) {
  d = t->arrays.data() + a;
  if (i < d->low || i > d->high) return false;
  c = d->numbers + (i - d->low);
  return true;
}

// The element whose number is c, for what needs its text.
Slot element_at(const ArrayView& d, VarNumber* c) {
  const auto k = static_cast<std::size_t>(c - d.numbers);
  return Slot{d.text + k * (d.elemLen + 1u), c, d.elemLen};
}

[[gnu::always_inline]] inline std::int32_t element_int(const ArrayView& d, VarNumber* c) {
  return c->known >= VarKnown::Reading ? c->value : text_to_int(element_at(d, c).text);
}

[[gnu::always_inline]] inline bool element_truth(const ArrayView& d, VarNumber* c) {
  return c->known >= VarKnown::Reading ? c->value != 0 : str_nonzero(element_at(d, c).text);
}

// Whether the element's text is variable v's, as slots_equal finds; two
// texts of lengths known, the usual ones, are compared without their slots.
[[gnu::always_inline]] inline bool element_text_is(TaskContext* t, const ArrayView& d, VarNumber* c, unsigned v) {
  const VarNumber y = t->varNumbers[v];
  if (c->known == VarKnown::Sized && y.known == VarKnown::Sized) [[likely]]
    return c->value == y.value && chars_equal(element_at(d, c).text, t->vars[v], static_cast<std::size_t>(y.value));
  return slots_equal(element_at(d, c), var_slot(t, v));
}

// store_int for an element.
[[gnu::always_inline]] inline void store_element_int(const ArrayView& d, VarNumber* c, std::int32_t v) {
  if (room_holds(v, d.elemLen)) [[likely]] *c = VarNumber{v, VarKnown::Unwritten, 0};
  else store_cut_int(element_at(d, c), v);
}

// +, - or * by its file code.
[[gnu::always_inline]] inline std::int32_t arith(std::uint8_t op, std::int32_t a, std::int32_t b) {
  const auto o = kx::Op(op);
  return wrap(o == kx::Op::Add ? std::int64_t(a) + b : o == kx::Op::Sub ? std::int64_t(a) - b : std::int64_t(a) * b);
}

// The value an element store (Step::ElemStore) stores; 'zero' when it is a
// quotient or remainder by 0.
[[gnu::always_inline]] inline std::int32_t element_store_value(TaskContext* t, const JoinedStep& r, bool& zero) {
  zero = false;
  if (r.form == 0) return r.k;
  const std::int32_t a = var_int(t, r.var), b = r.form == 1 ? r.k : var_int(t, r.var2);
  const auto o = kx::Op(r.op);
  if (o != kx::Op::Div && o != kx::Op::Mod) return arith(r.op, a, b);
  zero = b == 0;
  if (zero || b == -1) return o == kx::Op::Mod || zero ? 0 : wrap(-std::int64_t(a));
  return o == kx::Op::Div ? a / b : a % b;
}

}  // namespace

LoopEnd run_loop(TaskContext* t, const ExprOp* stretch, std::uint32_t left) {
  static constexpr void* kLabels[] = {
      &&L_Unrun, QEL_MICRO_VALUE_LABELS_OF(QEL_MICRO_FIRSTS_UNRUN)
      // Pushes and returns never stand in a stretch.
      &&L_Unrun, &&L_Unrun, &&L_Unrun, &&L_StoreNumber, &&L_StoreTruth, &&L_StoreQuotient, &&L_StoreElemNumber,
      &&L_StoreElemTruth, &&L_StoreElemQuotient, &&L_Unrun, &&L_Unrun, &&L_Unrun, &&L_Unrun, &&L_Unrun,
      &&L_JumpIfTrue, &&L_JumpIfFalse, &&L_CopyVar, &&L_Unrun, &&L_CopyElem, &&L_CopyNumber, &&L_CopyVarToElem,
      &&L_Unrun, &&L_CopyElemToElem,
      // Nor do a call's values and the call; a builtin's result is stored.
      QEL_CALL_CODES(QEL_UNRUN_LABEL) &&L_Unrun, &&L_StoreResult,
      // A stretch holds no step that takes items below it.
      QEL_STACK_CODES(QEL_UNRUN_LABEL) &&L_To,
      &&L_Unrun, &&L_IncRange, &&L_VarRange, &&L_Inc, &&L_SelfUpdateLit, &&L_SelfUpdateVar, &&L_SelfUpdateVarLit,
      &&L_SelfUpdateElem, &&L_ElemStore, &&L_ElemUpdateLit, &&L_ElemStoreLit,
#define QEL_LOOP_TEST_LABELS(name, rel) &&L_Test##name,
      QEL_LOOP_COMPARES(QEL_LOOP_TEST_LABELS)
#undef QEL_LOOP_TEST_LABELS
      &&L_TestElem, &&L_Exit, &&L_Next, &&L_Unrun, &&L_Switch, &&L_StoreText,
#define QEL_LOOP_FORM_LABELS(name) &&L_##name##_Var, &&L_##name##_Lit, &&L_##name##_Saved, &&L_##name##_VarLit,
      QEL_OWN_NUMERIC_FORMS(QEL_LOOP_FORM_LABELS)
#undef QEL_LOOP_FORM_LABELS
      &&L_SaveVar, &&L_StoreNumberOn, &&L_IncTested, &&L_TestTextElem};
  static_assert(sizeof kLabels / sizeof kLabels[0] == kLoopCodes);
  const ExprOp* op;
  std::int32_t saved[kExprSaved];
  unsigned n = 0;
  std::int32_t acc = 0, b = 0;
  bool zero = false, truth;
  const ArrayView* d;
  VarNumber* c;
#define QEL_MICRO_NEXT() goto* kLabels[(++op)->code]
#define QEL_ARG_ITEM(k) arg_item(t, k)
#define QEL_STRING_TOP t->strTop
// A jump to a step, which counts against the slice.
#define QEL_LOOP_AT(to)          \
  do {                           \
    op = (to);                   \
    if (left == 0) goto L_Spent; \
    --left;                      \
    goto* kLabels[op->code];     \
  } while (0)
#define QEL_LOOP_GO(to) QEL_LOOP_AT(stretch + (to))
// On by To 'j' (see L::Next), and by a JumpIfTrue or JumpIfFalse 'j' taken.
#define QEL_LOOP_ON(j)                                 \
  do {                                                 \
    if (L((j)->code) == L::Next) QEL_LOOP_AT((j) + 2); \
    QEL_LOOP_GO((j)->k);                               \
  } while (0)
#define QEL_LOOP_TAKEN(j)                 \
  do {                                    \
    if ((j)->small) QEL_LOOP_AT((j) + 3); \
    QEL_LOOP_GO((j)->k);                  \
  } while (0)
  // The loop's test, its first step, counts as well.
  op = stretch + 2;
  --left;
  goto* kLabels[op->code];

L_Spent:
  return {static_cast<std::uint32_t>(op[-1].k), 0};
L_IncRange: {
  const unsigned v = op->var;
  acc = store_var_int_read(t, v, wrap(std::int64_t(var_int(t, v)) + static_cast<std::int8_t>(op->small)));
  goto L_Range;
}
L_VarRange:
  acc = var_int(t, op->var);
L_Range:
  if (static_cast<std::uint32_t>(acc) - static_cast<std::uint32_t>(op->k) <= static_cast<std::uint32_t>(op[1].k))
    QEL_LOOP_TAKEN(op + 2);
  QEL_LOOP_ON(op + 3);
L_Inc:
  store_var_int(t, op->var, wrap(std::int64_t(var_int(t, op->var)) + static_cast<std::int8_t>(op->small)));
  QEL_MICRO_NEXT();
  // The joined stores; To follows each.
// A self-update's value stored, and on: where its To leads to its
// variable's test ('small' set), straight into the test, which takes the
// value as stored.
#define QEL_LOOP_UPDATED(value)                 \
  do {                                          \
    const std::int32_t v_ = (value);            \
    if (op->small & 1) {                        \
      acc = store_var_int_read(t, op->var, v_); \
      goto L_Tested_Range;                      \
    }                                           \
    store_var_int(t, op->var, v_);              \
    QEL_LOOP_ON(op + 1);                        \
  } while (0)
L_SelfUpdateLit:
  QEL_LOOP_UPDATED(arith(op->small >> 1, var_int(t, op->var), op->k));
L_SelfUpdateVar:
  QEL_LOOP_UPDATED(arith(op->small >> 1, var_int(t, op->var), var_int(t, static_cast<unsigned>(op->k))));
L_SelfUpdateVarLit: {
  const JoinedStep& r = t->joined[op->k];
  QEL_LOOP_UPDATED(arith(r.op, var_int(t, op->var), arith(r.op2, var_int(t, r.var), r.k)));
}
L_SelfUpdateElem: {
  const JoinedStep& r = t->joined[op->k];
  if (!element_in(t, r.array, var_int(t, r.var), d, c)) goto L_Unrun;
  store_var_int(t, op->var, arith(r.op, var_int(t, op->var), element_int(*d, c)));
  QEL_LOOP_ON(op + 1);
}
L_ElemStore: {
  const JoinedStep& r = t->joined[op->k];
  acc = element_store_value(t, r, zero);
  if (!element_in(t, r.array, var_int(t, op->var), d, c)) goto L_Unrun;
  if (zero) store_empty(element_at(*d, c));
  else store_element_int(*d, c, acc);
  QEL_LOOP_ON(op + 1);
}
L_ElemStoreLit:
  if (!element_in(t, op->small, var_int(t, op->var), d, c)) goto L_Unrun;
  *c = VarNumber{op->k, VarKnown::Unwritten, 0};
  QEL_LOOP_ON(op + 1);
L_ElemUpdateLit: {
  const JoinedStep& r = t->joined[op->k];
  if (!element_in(t, r.array, var_int(t, op->var), d, c)) goto L_Unrun;
  store_element_int(*d, c, arith(r.op, element_int(*d, c), r.k));
  QEL_LOOP_ON(op + 1);
}
#define QEL_LOOP_TESTS(name, rel)                                   \
  L_Test##name : truth = var_int(t, op->var) rel var_int(t, op[1].var); \
  goto L_Tested;
  QEL_LOOP_COMPARES(QEL_LOOP_TESTS)
#undef QEL_LOOP_TESTS
L_TestElem:
  if (!element_in(t, op[1].small, var_int(t, op->var), d, c)) goto L_Unrun;
  truth = element_truth(*d, c);
L_Tested:
  if (truth == (op->small != 0)) QEL_LOOP_TAKEN(op + 2);
  QEL_LOOP_ON(op + 3);
L_Switch: {
  const auto k = static_cast<std::uint32_t>(var_int(t, op->var));
  const ExprOp* to = op + 1 + (k < kx::kSwitchDefault ? k : kx::kSwitchDefault);
  QEL_LOOP_ON(to);
}
L_StoreText:
  store_text(var_slot(t, op->var), reinterpret_cast<const char16_t*>(t->code + op->k), op[1].var, op->small != 0,
             op[1].k);
  ++op;
  QEL_LOOP_ON(op + 1);
// An own numeric form on a and b, where the table still holds it and
// builtins are not traced (else the step runs as it stands).
#define QEL_LOOP_FORM(name, a, b)                                                                      \
  do {                                                                                                 \
    if (g_numeric_forms[static_cast<int>(Builtin::name)] != &numeric_forms::name || trace_builtins_on()) \
      [[unlikely]] goto L_Unrun;                                                                       \
    acc = numeric_forms::name(a, b);                                                                   \
    QEL_MICRO_NEXT();                                                                                  \
  } while (0)
#define QEL_LOOP_FORMS(name)                                                   \
  L_##name##_Lit : QEL_LOOP_FORM(name, acc, op->k);                            \
  L_##name##_Var : QEL_LOOP_FORM(name, acc, var_int(t, static_cast<unsigned>(op->k))); \
  L_##name##_Saved : b = acc;                                                  \
  acc = saved[--n];                                                            \
  QEL_LOOP_FORM(name, acc, b);                                                 \
  L_##name##_VarLit : QEL_LOOP_FORM(name, var_int(t, op->var), op->k);
  QEL_OWN_NUMERIC_FORMS(QEL_LOOP_FORMS)
#undef QEL_LOOP_FORMS
#undef QEL_LOOP_FORM
L_SaveVar:
  acc = var_int(t, op->var);
  saved[n++] = acc;
  QEL_MICRO_NEXT();
L_StoreNumberOn:
  store_var_int(t, op[1].var, acc);
  QEL_LOOP_AT(op + 3);
L_IncTested:
  acc = store_var_int_read(t, op->var, wrap(std::int64_t(var_int(t, op->var)) + static_cast<std::int8_t>(op->small)));
// A tested update's To: k its variable's VarRange, 'var' where that test's
// jump goes when acc is in range, found without going through the test, so
// that the way round the loop waits on one load, not two.
L_Tested_Range: {
  const ExprOp* test = stretch + op[1].k;
  const ExprOp* taken = stretch + op[1].var;
  op = test;
  if (left == 0) goto L_Spent;
  --left;
  if (static_cast<std::uint32_t>(acc) - static_cast<std::uint32_t>(test->k) <= static_cast<std::uint32_t>(test[1].k))
    QEL_LOOP_AT(taken);
  QEL_LOOP_ON(test + 3);
}
L_TestTextElem:
  if (!element_in(t, op[1].small, var_int(t, op->var), d, c)) goto L_Unrun;
  truth = element_text_is(t, *d, c, op[1].var) != (op[1].k != 0);
  goto L_Tested;
L_Exit:  // not a step: the jump here took one too many
  return {static_cast<std::uint32_t>(op->k), left + 1};

QEL_MICRO_LOADS
L_ElemVar:
  acc = var_int(t, op->var);
  goto L_Elem;
L_ElemVarAdd:
  acc = wrap(std::int64_t(var_int(t, op->var)) + op->k);
L_Elem:
  if (!element_in(t, op->small, acc, d, c)) goto L_Unrun;
  acc = element_int(*d, c);
  QEL_MICRO_NEXT();
L_ElemTruth:
  if (!element_in(t, op->small, acc, d, c)) goto L_Unrun;
  acc = element_truth(*d, c);
  QEL_MICRO_NEXT();
QEL_MICRO_VALUE_OPS

  // The ends; To follows each, its k the index of the step that comes next.
L_StoreNumber: store_int(var_slot(t, op[1].var), acc); goto L_Stored;
L_StoreTruth: store_truth(var_slot(t, op[1].var), acc != 0); goto L_Stored;
L_StoreQuotient: store_quotient(var_slot(t, op[1].var), acc, zero); goto L_Stored;
L_StoreResult:
  if (!result_fits(t, 1, 0)) goto L_Unrun;
  store_result(var_slot(t, op[1].var));
  goto L_Stored;
L_StoreElemNumber:
  if (!element_in(t, op[1].small, saved[--n], d, c)) goto L_Unrun;
  store_element_int(*d, c, acc);
  goto L_Stored;
L_StoreElemTruth:
  if (!element_in(t, op[1].small, saved[--n], d, c)) goto L_Unrun;
  store_truth(element_at(*d, c), acc != 0);
  goto L_Stored;
L_StoreElemQuotient:
  if (!element_in(t, op[1].small, saved[--n], d, c)) goto L_Unrun;
  if (zero) store_empty(element_at(*d, c));
  else store_element_int(*d, c, acc);
  goto L_Stored;
L_JumpIfTrue:
  if (acc != 0) QEL_LOOP_TAKEN(op);
  QEL_LOOP_ON(op + 1);
L_JumpIfFalse:
  if (acc == 0) QEL_LOOP_TAKEN(op);
  QEL_LOOP_ON(op + 1);
L_CopyVar: copy_slot(var_slot(t, op->var), var_slot(t, op[1].var)); goto L_Stored;
L_CopyElem:
  if (!element_in(t, op->small, acc, d, c)) goto L_Unrun;
  copy_slot(element_at(*d, c), var_slot(t, op[1].var));
  goto L_Stored;
L_CopyNumber: store_int(var_slot(t, op[1].var), op->k); goto L_Stored;
L_CopyVarToElem:
  if (!element_in(t, op[1].small, saved[--n], d, c)) goto L_Unrun;
  copy_slot(var_slot(t, op->var), element_at(*d, c));
  goto L_Stored;
L_CopyElemToElem: {
  const ArrayView* from;
  VarNumber* value;
  if (!element_in(t, op->small, acc, from, value) || !element_in(t, op[1].small, saved[--n], d, c)) goto L_Unrun;
  copy_slot(element_at(*from, value), element_at(*d, c));
  goto L_Stored;
}
L_To: QEL_LOOP_GO(op->k);
L_Next: QEL_LOOP_AT(op + 2);
L_Stored: QEL_LOOP_ON(op + 1);
L_Unrun:
  // Back to the interpreter at the step this operation belongs to, which
  // runs it as it stands; the step is not counted.
  while (L(op->code) != L::Step) --op;
  return {static_cast<std::uint32_t>(op->k), left + 1};
#undef QEL_LOOP_GO
#undef QEL_LOOP_AT
#undef QEL_LOOP_ON
#undef QEL_LOOP_TAKEN
#undef QEL_LOOP_UPDATED
#undef QEL_ARG_ITEM
#undef QEL_STRING_TOP
#undef QEL_MICRO_NEXT
}

}  // namespace quick
