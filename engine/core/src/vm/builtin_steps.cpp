// Builtin steps (builtin_steps.h): the values pushed by micro-code, as the
// plain pushes would push them, then the builtin's stack form.
#include "builtin_steps.h"

#include "engine/builtins.h"
#include "engine/trace.h"
#include "expr_eval.h"

namespace quick {

namespace {

// The literal text at p pushed, its room checked: a number where it is at
// most nine plain digits, as the push of the literal makes it.
void place_code_text(TaskContext* t, const std::uint8_t* p) {
  std::uint32_t value = 0;
  bool digits = true;
  std::size_t n = 0;
  for (;; ++n) {
    const unsigned c = p[2 * n] | (p[2 * n + 1] << 8);
    if (!c) break;
    const unsigned d = c - u'0';
    if (d < 10 && n < 9) value = value * 10 + d;
    else digits = false;
  }
  char16_t* dst = place_room(t, n);
  copy_chars(dst, p, n);
  dst[n] = 0;
  if (digits) mark_number(t, static_cast<std::int32_t>(value));
}

// Whether the builtin at op (Builtin or BuiltinStore) runs in place now:
// it has a stack form, builtins are not traced and its result is wanted.
bool runs_in_place(const TaskContext* t, const ExprOp* op) {
  return g_stack_forms[op->var] && !trace_builtins_on() && !t->noResult;
}

}  // namespace

// The values pushed one after the other, their room checked with the
// step's; where one cannot be pushed whole (an argument longer than a
// number's room, an index out of bounds), the pushes are taken back.
BuiltinEnd run_builtin_step(TaskContext* t, const ExprOp* room, bool inLoop) {
  static constexpr void* kLabels[] = {
      &&L_Unrun, QEL_MICRO_VALUE_LABELS
      // Only the values and the builtin end its values.
      &&L_Unrun, &&L_Unrun, &&L_Unrun, &&L_Unrun, &&L_Unrun, &&L_Unrun, &&L_Unrun, &&L_Unrun, &&L_Unrun,
      &&L_Unrun, &&L_Unrun, &&L_Unrun, &&L_Unrun, &&L_Unrun, &&L_Unrun, &&L_Unrun, &&L_Unrun, &&L_Unrun,
      &&L_Unrun, &&L_Unrun, &&L_Unrun, &&L_Unrun, &&L_Unrun,
#define QEL_BUILTIN_LABEL(name) &&L_##name,
      QEL_CALL_CODES(QEL_BUILTIN_LABEL) QEL_BUILTIN_CODES(QEL_BUILTIN_LABEL)
#undef QEL_BUILTIN_LABEL
      QEL_STACK_CODES(QEL_UNRUN_LABEL) &&L_Unrun};
  static_assert(sizeof kLabels / sizeof kLabels[0] == kMicroCodes);
  const std::uint32_t depth = t->depth, strTop = t->strTop;
  const ExprOp* op = room;
  std::int32_t saved[kExprSaved];
  unsigned n = 0;
  std::int32_t acc = 0, b = 0;
  bool zero = false;
  Slot e;
  StackItem* it;
#define QEL_MICRO_NEXT() goto* kLabels[(++op)->code]
#define QEL_ARG_ITEM(k) arg_item(t, k)
  if (!room_for(t, room->var, static_cast<std::uint32_t>(room->k))) goto L_Unrun;
  QEL_MICRO_NEXT();
QEL_MICRO_LOADS
QEL_MICRO_ELEMENTS
QEL_MICRO_VALUE_OPS
L_PutNumber: place_value(t, acc, value_len(acc)); QEL_MICRO_NEXT();
L_PutArgAdd:
  if (!arg_value(t, arg_item(t, op->small), false, acc)) goto L_Unrun;
  acc = wrap(std::int64_t(acc) + op->k);
  place_value(t, acc, value_len(acc));
  QEL_MICRO_NEXT();
L_PutVarAdd:
  acc = wrap(std::int64_t(var_int(t, op->var)) + op->k);
  place_value(t, acc, value_len(acc));
  QEL_MICRO_NEXT();
L_PutQuotient:
  if (zero) place_room(t, 0)[0] = 0;
  else place_value(t, acc, value_len(acc));
  QEL_MICRO_NEXT();
L_PutTruth: push_truth(t, acc != 0); QEL_MICRO_NEXT();
L_PutVar: place_slot(t, var_slot(t, op->var)); QEL_MICRO_NEXT();
L_PutBorrow: push_borrowed<true>(t, op->var); QEL_MICRO_NEXT();
L_PutArg:
  // The step's room counted a number's for it.
  it = arg_item(t, op->small);
  if (it && item_len(t, *it) > 11) goto L_Unrun;
  push_copy(t, it);
  QEL_MICRO_NEXT();
L_PutElem:
  if (!element_slot(t, op->small, acc, e)) goto L_Unrun;
  place_slot(t, e);
  QEL_MICRO_NEXT();
L_PutLit: place_value(t, op->k, op->small); QEL_MICRO_NEXT();
L_PutText: place_code_text(t, t->code + op->k); QEL_MICRO_NEXT();
#undef QEL_ARG_ITEM
#undef QEL_MICRO_NEXT
L_Builtin:
L_BuiltinStore: {
  const bool inPlace = runs_in_place(t, op);
  if (inLoop && !inPlace) goto L_Unrun;
  const auto at = static_cast<std::uint32_t>(op->k);
  const auto next = static_cast<std::uint32_t>(op[1].k);
  t->instrStart = at;
  t->pc = next;
  if (!inPlace || !g_stack_forms[op->var](t, op->small)) {
    // Where the stack form cannot run it, the builtin runs as it stands.
    if (inLoop) goto L_Unrun;
    t->pc = at;
    return {BuiltinRun::Plain, at, 0, false};
  }
  if (X(op->code) == X::Builtin || t->state != TaskState::Exec) return {BuiltinRun::Ran, next, 0, false};
  // The assignment of the result and its pop.
  const unsigned var = op[1].var;
  const bool cut = assign_slot(t, var_slot(t, var));
  pop_items(t, 1);
  return {BuiltinRun::Ran, next, var, cut};
}
L_Call:
L_Unrun:
  t->depth = depth;
  t->strTop = strTop;
  return {BuiltinRun::Unrun, 0, 0, false};
}

}  // namespace quick
