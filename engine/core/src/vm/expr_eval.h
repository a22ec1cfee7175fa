// The reads, stores and copies of values that expression steps' micro-code
// (expr_ops.h) makes, for the interpreter's hot path.
#pragma once
#include <cstdint>

#include "builtin_args.h"
#include "engine/trace.h"
#include "expr_ops.h"
#include "stack_ops.h"

namespace quick {

// An argument's integer reading or truth (its item, null for none), where
// its push would take at most a number's room (as the step's room check
// counted it); false otherwise.
[[gnu::always_inline]] inline bool arg_value(TaskContext* t, StackItem* it, bool truth, std::int32_t& out) {
  if (!it) {
    out = 0;
    return true;
  }
  if (it->len > 11) return false;
  out = truth ? item_truth(t, *it) : item_int(t, *it);
  return true;
}

// Whether text s is the literal text at p in the code (UTF-16LE, ended by
// 0), or the writing of the number k (form kTextOfNumber).
[[gnu::always_inline]] inline bool text_is_literal(const char16_t* s, const std::uint8_t* code, unsigned form,
                                                  std::int32_t k) {
  if (form == kTextOfNumber) {
    char16_t number[12];
    int_to_text(k, number);
    for (const char16_t* n = number;; ++s, ++n) {
      if (*s != *n) return false;
      if (!*n) return true;
    }
  }
  for (const std::uint8_t* p = code + k;; ++s, p += 2) {
    const char16_t c = static_cast<char16_t>(p[0] | (p[1] << 8));
    if (*s != c) return false;
    if (!c) return true;
  }
}

// Whether a number (a slot's or an item's kept unwritten) written is the literal.
[[gnu::always_inline]] inline bool number_is_literal(std::int32_t v, const std::uint8_t* code, unsigned form,
                                                    std::int32_t k) {
  if (form == kTextOfNumber) return v == k;
  char16_t text[12];
  int_to_text(v, text);
  return text_is_literal(text, code, form, k);
}

// Whether variable v's text is the literal (see text_is_literal).
[[gnu::always_inline]] inline std::int32_t var_text_is(TaskContext* t, unsigned v, unsigned form, std::int32_t k) {
  const VarNumber& c = t->varNumbers[v];
  if (c.known >= VarKnown::Written) return number_is_literal(c.value, t->code, form, k);
  return text_is_literal(t->vars[v], t->code, form, k);
}

// The same for an argument's item (null: no argument, the empty text).
[[gnu::always_inline]] inline std::int32_t arg_text_is(TaskContext* t, StackItem* it, unsigned form, std::int32_t k) {
  if (!it) return text_is_literal(u"", t->code, form, k);
  if (item_is_value(*it)) return number_is_literal(static_cast<std::int32_t>(it->aux), t->code, form, k);
  return text_is_literal(item_text(t, *it), t->code, form, k);
}

[[gnu::always_inline]] inline std::int32_t var_truth(TaskContext* t, unsigned v) {
  const VarNumber& c = t->varNumbers[v];
  return c.known >= VarKnown::Reading ? c.value != 0 : str_nonzero(t->vars[v]);
}

[[gnu::always_inline]] inline std::int32_t slot_truth(const Slot& s) {
  return slot_has_number(s) ? s.number->value != 0 : str_nonzero(s.text);
}

// Stores a truth value ("1" or the empty text) in a slot; true when the
// slot's room cut it.
[[gnu::always_inline]] inline bool store_truth(const Slot& s, bool v) {
  if (v && s.cap == 0) {
    s.text[0] = 0;
    *s.number = VarNumber{0, VarKnown::Sized};
    return true;
  }
  s.text[0] = v ? u'1' : 0;
  s.text[v] = 0;
  *s.number = VarNumber{v, VarKnown::Reading};
  return false;
}

// A text of n characters (whose integer reading is 'number' when 'reads')
// stored in a slot cut to its room; true when the room cut it.
[[gnu::always_inline]] inline bool store_text(const Slot& d, const char16_t* text, std::size_t n, bool reads,
                                             std::int32_t number) {
  std::size_t m = n < d.cap ? n : d.cap;
  copy_chars(d.text, text, m);
  d.text[m] = 0;
  *d.number = reads && m == n ? VarNumber{number, VarKnown::Reading} : VarNumber{static_cast<std::int32_t>(m), VarKnown::Sized};
  return m < n;
}

// Stores a number whose writing takes n characters, kept unwritten.
[[gnu::always_inline]] inline bool store_number_n(const Slot& d, std::int32_t v, std::uint32_t n) {
  if (n <= d.cap) {
    *d.number = VarNumber{v, VarKnown::Unwritten, static_cast<std::uint8_t>(n)};
    return false;
  }
  store_cut_int(d, v);
  return true;
}

// The value of slot s copied into slot d, as its push and an assignment
// would; true when d's room cut it.
[[gnu::always_inline]] inline bool copy_slot(const Slot& s, const Slot& d) {
  const VarNumber c = *s.number;
  if (c.known >= VarKnown::Written) return store_number_n(d, c.value, number_len(c));
  std::size_t n = c.known == VarKnown::Sized ? static_cast<std::size_t>(c.value) : text_len(s.text);
  return store_text(d, s.text, n, c.known == VarKnown::Reading, c.value);
}

// The value of a stack item copied into slot d likewise.
[[gnu::always_inline]] inline bool copy_item(TaskContext* t, StackItem& it, const Slot& d) {
  if (item_is_value(it)) return store_number_n(d, static_cast<std::int32_t>(it.aux), it.len);
  const char16_t* text = item_text(t, it);
  return store_text(d, text, item_len(t, it), item_has_number(it), static_cast<std::int32_t>(it.aux));
}

// The result of the builtin run last stored in a slot, as its push and an
// assignment would store it; true when the slot's room cut it.
[[gnu::always_inline]] inline bool store_result(const Slot& d) {
  if (g_result.kind == ResultKind::Number) [[likely]]
    return !store_int(d, g_result.number);
  if (g_result.kind == ResultKind::Empty) {
    store_empty(d);
    return false;
  }
  return store_text(d, g_result.text, g_result.len, false, 0);
}

// A slot's text and its length; a number kept unwritten is written into 'room'.
[[gnu::always_inline]] inline const char16_t* slot_chars(const Slot& s, char16_t* room, std::size_t& len) {
  const VarNumber& c = *s.number;
  if (c.known == VarKnown::Unwritten) {
    len = static_cast<std::size_t>(int_to_text(c.value, room));
    return room;
  }
  len = c.known >= VarKnown::Written ? number_len(c)
        : c.known == VarKnown::Sized  ? static_cast<std::size_t>(c.value)
                                      : text_len(s.text);
  return s.text;
}

// Whether two slots hold equal texts, as streq of their pushes finds.
// Equal texts read alike, so known readings that differ decide at once, and
// two numbers are equal by their values; else lengths known decide before
// the characters are read.
[[gnu::always_inline]] inline bool slots_equal(const Slot& a, const Slot& b) {
  const VarNumber x = *a.number, y = *b.number;
  if (x.known >= VarKnown::Reading && y.known >= VarKnown::Reading) {
    if (x.value != y.value) return false;
    if (x.known >= VarKnown::Written && y.known >= VarKnown::Written) return true;
  }
  if (x.known == VarKnown::Sized && y.known == VarKnown::Sized) {
    const auto n = static_cast<std::size_t>(x.value);
    return n == static_cast<std::size_t>(y.value) && chars_equal(a.text, b.text, n);
  }
  char16_t ra[12], rb[12];
  std::size_t la, lb;
  const char16_t* p = slot_chars(a, ra, la);
  const char16_t* q = slot_chars(b, rb, lb);
  return la == lb && chars_equal(p, q, la);
}

// Element i of array a as a builtin's argument; false when i is out of its bounds.
[[gnu::always_inline]] inline bool element_arg(TaskContext* t, unsigned a, std::int32_t i, BuiltinArg& out) {
  Slot e;
  if (!element_slot(t, a, i, e)) return false;
  slot_arg(e, out);
  return true;
}

// Whether the plain push of an argument of the current call (its item,
// null for none) fits in a step whose room, 'chars', counted it as a
// number's, the string area's top at 'top'.
[[gnu::always_inline]] inline bool arg_push_fits(TaskContext* t, StackItem* it, std::int32_t chars, std::size_t top) {
  if (!it || item_is_value(*it) || it->len <= 11) return true;
  return top + static_cast<std::size_t>(chars) - 12 + item_len(t, *it) + 1 <= t->stringCapacity + 1;
}

// An argument of the current call (its item, null for none) as a builtin's argument.
[[gnu::always_inline]] inline void call_arg(TaskContext* t, const StackItem* it, BuiltinArg& out) {
  if (it) item_arg(t, *it, out);
  else out = BuiltinArg{u"", 0, 0, ArgKind::Text};
}

// Runs the builtin of a Pure operation; false where it cannot run here (its
// handler was taken away, or builtins are traced).
[[gnu::always_inline]] inline bool run_pure(const ExprOp* op) {
  const BuiltinHandler fn = g_pure_handlers[op->var];
  if (!fn || trace_builtins_on()) return false;
  g_call.args = g_call.places + op->small;
  bi_run_pure(fn, op->var, op->k & 0xFF);
  return true;
}

// acc = builtin n's numeric form on acc and b; false where it cannot run
// here (its form was taken away, or builtins are traced).
[[gnu::always_inline]] inline bool run_numeric(unsigned n, std::int32_t& acc, std::int32_t b) {
  const NumericForm fn = g_numeric_forms[n];
  if (!fn || trace_builtins_on()) [[unlikely]]
    return false;
  acc = fn(acc, b);
  return true;
}

// A variable's text where it lies; a number kept unwritten is written into
// 'room'. A text of a length known (most texts) is read first.
[[gnu::always_inline]] inline std::u16string_view var_view(TaskContext* t, unsigned v, char16_t* room) {
  const VarNumber& c = t->varNumbers[v];
  if (c.known == VarKnown::Sized) return {t->vars[v], static_cast<std::size_t>(c.value)};
  std::size_t len;
  const char16_t* s = slot_chars(var_slot(t, v), room, len);
  return {s, len};
}

// An argument's text at its place; a number not written yet is written into
// the place's own room (which outlives the builtin's run).
[[gnu::always_inline]] inline std::u16string_view place_view(unsigned place) {
  const BuiltinArg& a = g_call.places[place];
  if (!a.text) {
    char16_t* room = g_call.writings[place];
    return {room, static_cast<std::size_t>(int_to_text(a.number, room))};
  }
  return {a.text, a.len == kArgLenUncounted ? text_len(a.text) : a.len};
}

// An argument's integer reading, as bi_int reads it.
[[gnu::always_inline]] inline std::int32_t place_int(unsigned place) {
  const BuiltinArg& a = g_call.places[place];
  return a.kind != ArgKind::Text ? a.number : text_to_int(a.text);
}

// acc = builtin n's texts form on a and b; false where it cannot run here
// (its form was taken away, or builtins are traced).
[[gnu::always_inline]] inline bool run_texts(unsigned n, std::int32_t& acc, std::u16string_view a,
                                            std::u16string_view b) {
  const TextsForm fn = g_texts_forms[n];
  if (!fn || trace_builtins_on()) [[unlikely]]
    return false;
  acc = fn(a, b);
  return true;
}

[[gnu::always_inline]] inline bool run_texts_vars(TaskContext* t, const ExprOp* op, std::int32_t& acc) {
  char16_t ra[12], rb[12];
  const auto k = static_cast<std::uint32_t>(op->k);
  return run_texts(op->var, acc, var_view(t, k & 0xFFFF, ra), var_view(t, k >> 16, rb));
}

// Runs the builtin of a Piece operation by its piece form, its result left
// as bi_ret_piece leaves it, but where it lies (so only its length ends it,
// and only a store or a push takes it); false where it cannot run
// here (its form was taken away, or builtins are traced). No piece needs
// the buffer's cut to the longest text: the loader refuses variables and
// literals longer than that, and pushed texts are cut to it.
[[gnu::always_inline]] inline bool run_piece(const ExprOp* op) {
  const PieceForm fn = g_piece_forms[op->var];
  if (!fn || trace_builtins_on()) [[unlikely]]
    return false;
  const unsigned at = op->small;
  const int argc = op->k & 0xFF;
  const std::u16string_view s = argc > 0 ? place_view(at) : std::u16string_view(u"", 0);
  const std::u16string_view piece = fn(s, argc > 1 ? place_int(at + 1) : 0, argc > 2 ? place_int(at + 2) : 0, argc);
  if (!piece.data()) {
    g_result.kind = ResultKind::Empty;
    return true;
  }
  std::size_t len = 0;  // up to a terminator inside, as the buffer takes it
  while (len < piece.size() && piece[len]) ++len;
  g_result = BuiltinResult{ResultKind::Text, 0, static_cast<std::uint32_t>(len), piece.data()};
  return true;
}

}  // namespace quick

// The labels of those shared operations (below) in their codes' order,
// from LoadVar to the numeric forms' calls: the middle of each runner's
// table of labels.
#define QEL_MICRO_BINARY_LABELS(name) &&L_##name##Var, &&L_##name##Arg, &&L_##name##Lit, &&L_##name##Saved,
#define QEL_MICRO_FIRST_LABELS(name) \
  &&L_Arg##name##Var, &&L_Arg##name##Arg, &&L_Arg##name##Lit, &&L_Var##name##Var, &&L_Var##name##Arg, &&L_Var##name##Lit,
// The loop builder reads those as their two operations (split_first_operand):
// the loop run has none.
#define QEL_MICRO_FIRSTS_UNRUN(name) QEL_UNRUN_LABEL(_) QEL_UNRUN_LABEL(_) QEL_UNRUN_LABEL(_) \
  QEL_UNRUN_LABEL(_) QEL_UNRUN_LABEL(_) QEL_UNRUN_LABEL(_)
// The runner names the first operands' labels by 'firsts' (QEL_MICRO_FIRST_LABELS or QEL_MICRO_FIRSTS_UNRUN).
#define QEL_MICRO_VALUE_LABELS_OF(firsts)                                                                      \
  &&L_LoadVar, &&L_LoadArg, &&L_LoadLit, &&L_TruthVar, &&L_TruthArg, &&L_Elem, &&L_ElemTruth, &&L_VarTextIs,      \
      &&L_ArgTextIs, &&L_VarAdd, &&L_ElemVar, &&L_ElemVarAdd, &&L_Save, &&L_Neg, &&L_Not, &&L_ArgNumber,          \
      &&L_ArgTruth, &&L_ArgQuotient, &&L_ArgVar, &&L_ArgElem, &&L_ArgArg, &&L_ArgLit, &&L_ArgText, &&L_ArgResult, \
      &&L_Pure, &&L_ResultRoom, &&L_TextEq, &&L_TextEqVars, &&L_TextEqElemVar, &&L_TextEqElems,                    \
      QEL_EXPR_BINARY(QEL_MICRO_BINARY_LABELS) QEL_EXPR_BINARY(firsts) &&L_NumericVar, &&L_NumericLit, &&L_NumericSaved, \
      &&L_TextsVars, &&L_TextsPlaces, &&L_Piece,
#define QEL_MICRO_VALUE_LABELS QEL_MICRO_VALUE_LABELS_OF(QEL_MICRO_FIRST_LABELS)

// The operations on the accumulator that the runners of micro-code (the
// expression step, the loop run as one and the call step) share, as labels
// of the runner's dispatch. The runner has t, op, acc, b, zero, saved and n,
// defines QEL_MICRO_NEXT() to go on to the next operation,
// QEL_ARG_ITEM(k) to find argument k of the current call (arg_item) and
// QEL_STRING_TOP, where its string area's top stands, and
// the label L_Unrun, where an operation that cannot run whole gives its step
// back to be run as it stands.
#define QEL_MICRO_LOADS                                                 \
  L_LoadVar : acc = var_int(t, op->var);                                \
  QEL_MICRO_NEXT();                                                     \
  L_LoadArg : if (!quick::arg_value(t, QEL_ARG_ITEM(op->small), false, acc)) goto L_Unrun; \
  QEL_MICRO_NEXT();                                                     \
  L_LoadLit : acc = op->k;                                              \
  QEL_MICRO_NEXT();                                                     \
  L_TruthVar : acc = quick::var_truth(t, op->var);                      \
  QEL_MICRO_NEXT();                                                     \
  L_TruthArg : if (!quick::arg_value(t, QEL_ARG_ITEM(op->small), true, acc)) goto L_Unrun; \
  QEL_MICRO_NEXT();                                                     \
  L_VarTextIs : acc = quick::var_text_is(t, op->var, op->small, op->k); \
  QEL_MICRO_NEXT();                                                     \
  L_ArgTextIs : acc = quick::arg_text_is(t, QEL_ARG_ITEM(op->small), op->var, op->k); \
  QEL_MICRO_NEXT();                                                     \
  L_VarAdd : acc = wrap(std::int64_t(var_int(t, op->var)) + op->k);     \
  QEL_MICRO_NEXT();

// An element's reading (at acc, at a variable, at a variable plus k) and
// truth, for the runners that reach elements as slots (they have a Slot e).
#define QEL_MICRO_ELEMENTS                                             \
  L_ElemVar : acc = var_int(t, op->var);                               \
  goto L_Elem;                                                         \
  L_ElemVarAdd : acc = wrap(std::int64_t(var_int(t, op->var)) + op->k); \
  L_Elem : if (!element_slot(t, op->small, acc, e)) goto L_Unrun;      \
  acc = slot_int(e);                                                   \
  QEL_MICRO_NEXT();                                                    \
  L_ElemTruth : if (!element_slot(t, op->small, acc, e)) goto L_Unrun; \
  acc = quick::slot_truth(e);                                          \
  QEL_MICRO_NEXT();

#define QEL_MICRO_OPERANDS(name)                                        \
  L_##name##Var : b = var_int(t, op->var);                              \
  goto L_##name;                                                        \
  L_##name##Arg : if (!quick::arg_value(t, QEL_ARG_ITEM(op->small), false, b)) goto L_Unrun; \
  goto L_##name;                                                        \
  L_##name##Lit : b = op->k;                                            \
  goto L_##name;                                                        \
  L_##name##Saved : b = acc;                                            \
  acc = saved[--n];                                                     \
  goto L_##name;

// Both operands read by one operation (see X::ArgAddVar), then the operator's work.
#define QEL_MICRO_FIRSTS(name)                                                                          \
  L_Arg##name##Var : if (!quick::arg_value(t, QEL_ARG_ITEM(op->small), false, acc)) goto L_Unrun;       \
  b = var_int(t, op->var);                                                                              \
  goto L_##name;                                                                                        \
  L_Arg##name##Arg : if (!quick::arg_value(t, QEL_ARG_ITEM(op->small), false, acc) ||                   \
                         !quick::arg_value(t, QEL_ARG_ITEM(static_cast<unsigned>(op->k)), false, b))    \
      goto L_Unrun;                                                                                     \
  goto L_##name;                                                                                        \
  L_Arg##name##Lit : if (!quick::arg_value(t, QEL_ARG_ITEM(op->small), false, acc)) goto L_Unrun;       \
  b = op->k;                                                                                            \
  goto L_##name;                                                                                        \
  L_Var##name##Var : acc = var_int(t, op->var);                                                         \
  b = var_int(t, static_cast<unsigned>(op->k));                                                         \
  goto L_##name;                                                                                        \
  L_Var##name##Arg : acc = var_int(t, op->var);                                                         \
  if (!quick::arg_value(t, QEL_ARG_ITEM(op->small), false, b)) goto L_Unrun;                            \
  goto L_##name;                                                                                        \
  L_Var##name##Lit : acc = var_int(t, op->var);                                                         \
  b = op->k;                                                                                            \
  goto L_##name;

#define QEL_MICRO_FIRST_OPS QEL_EXPR_BINARY(QEL_MICRO_FIRSTS)

// A builtin's arguments put at their places, the builtin run, its result
// read, and texts compared (see X::ArgNumber to X::TextEq).
#define QEL_MICRO_BUILTINS                                                                   \
  L_ArgNumber : number_arg(acc, g_call.places[op->small]);                                 \
  QEL_MICRO_NEXT();                                                                        \
  L_ArgTruth : truth_arg(acc != 0, g_call.places[op->small]);                              \
  QEL_MICRO_NEXT();                                                                        \
  L_ArgQuotient : quotient_arg(acc, zero, g_call.places[op->small]);                       \
  QEL_MICRO_NEXT();                                                                        \
  L_ArgVar : slot_arg(var_slot(t, op->var), g_call.places[op->small]);                     \
  QEL_MICRO_NEXT();                                                                        \
  L_ArgElem : if (!quick::element_arg(t, op->var, acc, g_call.places[op->small])) goto L_Unrun; \
  QEL_MICRO_NEXT();                                                                        \
  L_ArgArg : if (!quick::arg_push_fits(t, QEL_ARG_ITEM(op->var), op->k, QEL_STRING_TOP)) goto L_Unrun; \
  quick::call_arg(t, QEL_ARG_ITEM(op->var), g_call.places[op->small]);                     \
  QEL_MICRO_NEXT();                                                                        \
  L_ArgLit : number_arg(op->k, g_call.places[op->small]);                                  \
  QEL_MICRO_NEXT();                                                                        \
  L_ArgText : g_call.places[op->small] =                                                   \
      BuiltinArg{t->program->texts.data() + op->k, 0, kArgLenUncounted, ArgKind::Text};    \
  QEL_MICRO_NEXT();                                                                        \
  L_ArgResult : result_arg(g_call.places[op->small]);                                      \
  QEL_MICRO_NEXT();                                                                        \
  L_Pure : if (!quick::run_pure(op)) goto L_Unrun;                                          \
  if (!(op->k & quick::kPureResult)) acc = (op->k & quick::kPureTruth) ? result_truth() : result_int(); \
  QEL_MICRO_NEXT();                                                                        \
  L_ResultRoom : if (!result_fits(t, op->var, static_cast<std::size_t>(op->k))) goto L_Unrun; \
  QEL_MICRO_NEXT();                                                                        \
  L_TextEq : acc = args_equal(g_call.places[op->small], g_call.places[op->small + 1]);     \
  QEL_MICRO_NEXT();                                                                        \
  L_TextEqVars : acc = quick::slots_equal(var_slot(t, op->var), var_slot(t, static_cast<unsigned>(op->k))) != (op->small != 0); \
  QEL_MICRO_NEXT();                                                                        \
  L_TextEqElemVar : {                                                                      \
    Slot side_;                                                                            \
    if (!element_slot(t, op->small, acc, side_)) goto L_Unrun;                             \
    acc = quick::slots_equal(side_, var_slot(t, op->var)) != (op->k != 0);                 \
  }                                                                                        \
  QEL_MICRO_NEXT();                                                                        \
  L_TextEqElems : {                                                                        \
    Slot left_, right_;                                                                    \
    if (!element_slot(t, op->small, saved[--n], left_) || !element_slot(t, op->var, acc, right_)) goto L_Unrun; \
    acc = quick::slots_equal(left_, right_) != (op->k != 0);                               \
  }                                                                                        \
  QEL_MICRO_NEXT();                                                                        \
  L_NumericVar : if (!quick::run_numeric(op->var, acc, var_int(t, static_cast<unsigned>(op->k)))) goto L_Unrun; \
  QEL_MICRO_NEXT();                                                                        \
  L_NumericLit : if (!quick::run_numeric(op->var, acc, op->k)) goto L_Unrun;               \
  QEL_MICRO_NEXT();                                                                        \
  L_NumericSaved : b = acc;                                                                \
  acc = saved[--n];                                                                        \
  if (!quick::run_numeric(op->var, acc, b)) goto L_Unrun;                                  \
  QEL_MICRO_NEXT();                                                                        \
  L_TextsVars : if (!quick::run_texts_vars(t, op, acc)) goto L_Unrun;                      \
  QEL_MICRO_NEXT();                                                                        \
  L_TextsPlaces : if (!quick::run_texts(op->var, acc, quick::place_view(op->small),        \
                                        quick::place_view(op->small + 1u))) goto L_Unrun;   \
  QEL_MICRO_NEXT();                                                                        \
  L_Piece : if (!quick::run_piece(op)) goto L_Unrun;                                        \
  QEL_MICRO_NEXT();

#define QEL_MICRO_VALUE_OPS                                             \
  QEL_MICRO_BUILTINS                                                    \
  L_Save : saved[n++] = acc;                                            \
  QEL_MICRO_NEXT();                                                     \
  L_Neg : acc = wrap(-std::int64_t(acc));                               \
  QEL_MICRO_NEXT();                                                     \
  L_Not : acc = acc == 0;                                               \
  QEL_MICRO_NEXT();                                                     \
  QEL_EXPR_BINARY(QEL_MICRO_OPERANDS)                                   \
  L_Add : acc = wrap(std::int64_t(acc) + b);                            \
  QEL_MICRO_NEXT();                                                     \
  L_Sub : acc = wrap(std::int64_t(acc) - b);                            \
  QEL_MICRO_NEXT();                                                     \
  L_Mul : acc = wrap(std::int64_t(acc) * b);                            \
  QEL_MICRO_NEXT();                                                     \
  L_Div : zero = b == 0;                                                \
  acc = zero ? 0 : b == -1 ? wrap(-std::int64_t(acc)) : acc / b;        \
  QEL_MICRO_NEXT();                                                     \
  L_Mod : zero = b == 0;                                                \
  acc = zero || b == -1 ? 0 : acc % b;                                  \
  QEL_MICRO_NEXT();                                                     \
  L_Eq : acc = acc == b;                                                \
  QEL_MICRO_NEXT();                                                     \
  L_Ne : acc = acc != b;                                                \
  QEL_MICRO_NEXT();                                                     \
  L_Gt : acc = acc > b;                                                 \
  QEL_MICRO_NEXT();                                                     \
  L_Lt : acc = acc < b;                                                 \
  QEL_MICRO_NEXT();                                                     \
  L_Ge : acc = acc >= b;                                                \
  QEL_MICRO_NEXT();                                                     \
  L_Le : acc = acc <= b;                                                \
  QEL_MICRO_NEXT();
