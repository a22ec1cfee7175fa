// The loader's rewriting of verified code into the engine's own codes.
#include "quick_ops.h"

#include <cstdint>

#include "kx/instruction.h"
#include "loop_ops.h"
#include "program_expr.h"

namespace quick {

namespace {

using S = Step;
using kx::Op;

// A literal written as its value would be ("0", "7", "123", never "0012"),
// a number's writing (at most the largest number): its value, or -1.
std::int32_t plain_decimal(const std::uint8_t* p, std::size_t chars) {
  if (chars == 0 || chars > 10 || (chars > 1 && p[0] == '0' && p[1] == 0)) return -1;
  std::int64_t v = 0;
  for (std::size_t i = 0; i < chars; ++i) {
    unsigned c = p[2 * i] | (p[2 * i + 1] << 8);
    if (c < u'0' || c > u'9') return -1;
    v = v * 10 + (c - u'0');
  }
  return v <= INT32_MAX ? static_cast<std::int32_t>(v) : -1;
}

void quicken_push(std::uint8_t* in, std::size_t length) {
  std::size_t chars = (length - 3) / 2;
  std::int32_t v = plain_decimal(in + 1, chars);
  if (v < 0) return;
  if (chars == 1) {
    in[0] = code_of(S::PushDigit);
    in[1] = static_cast<std::uint8_t>(v);
    return;
  }
  in[0] = code_of(S::PushInt);
  kx::WriteU32(in + 1, static_cast<std::uint32_t>(v));
  kx::WriteU16(in + 5, static_cast<std::uint16_t>(length));
}

bool pops_after(S s) {
  switch (s) {
    case S::Ass: case S::AssW:
    case S::PreInc: case S::PostInc: case S::PreDec: case S::PostDec:
    case S::PreIncW: case S::PostIncW: case S::PreDecW: case S::PostDecW:
    case S::ArrAss:
      return true;
    default:
      return false;
  }
}

bool is_compare(S s) { return s >= S::Eq && s <= S::Le; }
bool is_cond_jump(S s) { return s == S::JTrue || s == S::JFalse; }
bool is_add_sub_mul(S s) { return s >= S::Add && s <= S::Mul; }
bool is_arith(S s) { return (s >= S::Add && s <= S::Div) || s == S::Mod; }
bool is_quick_push(S s) { return s == S::PushDigit || s == S::PushInt; }
bool is_push_var(S s) { return s == S::PushVar || s == S::PushVarW; }
bool is_assign(S s) { return s == S::Ass || s == S::AssW; }

// The code and the starts of its instructions; the last one (endfile) never joins.
struct Walk {
  std::vector<std::uint8_t>& code;
  std::vector<std::uint32_t> starts;
  S at(std::size_t k) const { return k < starts.size() ? S(code[starts[k]]) : S::Unused0; }
  // The variable the push or the assignment k names.
  unsigned var_named(std::size_t k) const {
    const std::uint8_t* in = &code[starts[k]];
    bool wide = at(k) == S::PushVarW || at(k) == S::AssW;
    return wide ? kx::ReadU16(in + 1) : in[1];
  }
  // Whether instruction k (a variable's push) and the assignment j name one variable alike.
  bool same_var(std::size_t k, std::size_t j) const {
    return (at(k) == S::PushVarW) == (at(j) == S::AssW) && var_named(k) == var_named(j);
  }
};

// The 8- or 16-bit form of a code joined at a variable's push k.
S for_width(const Walk& w, std::size_t k, S byteForm) {
  return S(code_of(byteForm) + (w.at(k) == S::PushVarW));
}

// `a = a op X` or `a = a & L` at instruction i, its value dropped: the joined
// code, or Unused0.
S self_update(const Walk& w, std::size_t i) {
  S joined;
  std::size_t j;  // the instruction applying op to a and X
  S x = w.at(i + 1);
  if (x == S::Push || is_quick_push(x)) {
    if (w.at(i + 2) == S::Conc) joined = S::AppendLit, j = i + 2;
    else joined = S::SelfUpdateLit, j = i + 2;
  } else if (is_push_var(x) && is_add_sub_mul(w.at(i + 2))) {
    joined = S::SelfUpdateVar, j = i + 2;
  } else if (is_push_var(x) && is_quick_push(w.at(i + 2)) && is_add_sub_mul(w.at(i + 3))) {
    joined = S::SelfUpdateVarLit, j = i + 4;
  } else if (is_push_var(x) && w.at(i + 2) == S::PushArr && is_add_sub_mul(w.at(i + 3))) {
    joined = S::SelfUpdateElem, j = i + 3;
  } else {
    return S::Unused0;
  }
  bool applies = joined == S::AppendLit || is_add_sub_mul(w.at(j));
  if (!applies || !is_assign(w.at(j + 1)) || w.at(j + 2) != S::Pop || j + 3 >= w.starts.size()) return S::Unused0;
  if (joined == S::SelfUpdateLit && !is_quick_push(x)) return S::Unused0;
  return w.same_var(i, j + 1) ? for_width(w, i, joined) : S::Unused0;
}

// Instructions of a number's computation at k that an element store takes
// whole: a literal, a variable and a literal or two variables by an
// arithmetic instruction; 0 when it is none of them.
std::size_t number_steps(const Walk& w, std::size_t k) {
  if (is_quick_push(w.at(k))) return 1;
  bool operands = is_quick_push(w.at(k + 1)) || is_push_var(w.at(k + 1));
  return is_push_var(w.at(k)) && operands && is_arith(w.at(k + 2)) ? 3 : 0;
}

// `arr[i] = X` or `arr[i] = arr[i] op L` at instruction i, its value
// dropped: the joined code, or Unused0.
S element_store(const Walk& w, std::size_t i) {
  auto stores = [&w](std::size_t k, std::size_t load) {
    const std::uint8_t* a = &w.code[w.starts[k]];
    return w.at(k) == S::ArrAss && w.at(k + 1) == S::Pop && k + 2 < w.starts.size() &&
           (load == 0 || w.code[w.starts[load] + 1] == a[1]);
  };
  bool sameIndex = w.at(i + 1) == w.at(i) && w.var_named(i + 1) == w.var_named(i);
  if (sameIndex && w.at(i + 2) == S::PushArr && is_quick_push(w.at(i + 3)) && is_add_sub_mul(w.at(i + 4)) &&
      stores(i + 5, i + 2))
    return for_width(w, i, S::ElemUpdateLit);
  std::size_t n = number_steps(w, i + 1);
  return n && stores(i + 1 + n, 0) ? for_width(w, i, S::ElemStore) : S::Unused0;
}

// The joined code starting at a variable's push i, or Unused0.
S join_var(const Walk& w, std::size_t i) {
  S update = self_update(w, i);
  if (update != S::Unused0) return update;
  S store = element_store(w, i);
  if (store != S::Unused0) return store;
  S next = w.at(i + 1), after = w.at(i + 2);
  if (next == S::RetV) return for_width(w, i, S::RetVar);
  if (is_quick_push(next) && is_compare(after) && is_cond_jump(w.at(i + 3)) && i + 4 < w.starts.size())
    return for_width(w, i, S::VarTestJump);
  if (is_quick_push(next) && is_arith(after)) return for_width(w, i, S::VarArith);
  if (is_push_var(next) && is_arith(after)) return for_width(w, i, S::VarVarArith);
  if (next == S::PushArr) return for_width(w, i, S::VarElement);
  return S::Unused0;
}

// The instructions a joined code that stands at a push takes, or 0 for a
// code the expression steps never replace: one that takes its statement or
// its test whole, which the loops and calls run as one know.
std::size_t partial_length(S s) {
  switch (s) {
    case S::Unused0: return 1;
    case S::VarElement: case S::VarWElement: case S::DigitArith: case S::IntArith: return 2;
    case S::VarArith: case S::VarWArith: case S::VarVarArith: case S::VarWVarArith: case S::ArgArith: return 3;
    default: return 0;
  }
}

// Joins instruction i with those after it where a joined code exists.
void join(Walk& w, std::size_t i, const ProgramShape& shape) {
  std::uint8_t& in = w.code[w.starts[i]];
  S s = w.at(i), next = w.at(i + 1), after = w.at(i + 2);
  S joined = S::Unused0;
  if (is_push_var(s)) {
    joined = join_var(w, i);
  } else if (s == S::PushArg && next == S::PushArg && is_compare(after) && is_cond_jump(w.at(i + 3)) &&
             i + 4 < w.starts.size()) {
    joined = S::ArgArgTestJump;
  } else if (s == S::PushArg && next == S::RetV) {
    joined = S::RetArg;
  } else if (is_add_sub_mul(s) && next == S::RetV) {
    joined = S(code_of(s) + code_of(S::AddRet) - code_of(S::Add));
  } else if (s == S::PushArg && is_quick_push(next)) {
    if (is_compare(after) && is_cond_jump(w.at(i + 3)) && i + 4 < w.starts.size()) joined = S::ArgTestJump;
    else if (is_arith(after)) joined = S::ArgArith;
  } else if (is_add_sub_mul(s) && is_assign(next) && after == S::Pop && i + 3 < w.starts.size()) {
    joined = S(code_of(s) + code_of(S::AddStore) - code_of(S::Add));
  } else if (is_quick_push(s) && is_arith(next)) {
    joined = s == S::PushDigit ? S::DigitArith : S::IntArith;
  } else if (is_quick_push(s) && is_compare(next) && is_cond_jump(after) && i + 3 < w.starts.size()) {
    joined = s == S::PushDigit ? S::DigitTestJump : S::IntTestJump;
  } else if (pops_after(s) && next == S::Pop) {
    joined = S(code_of(s) | kThenPopBit);
  }
  // An expression step where it takes more than the joined code would.
  if (std::size_t taken = partial_length(joined)) {
    ExprPlan e = plan_expression(w.code.data(), w.starts, i, shape);
    if (e.count > taken) joined = e.code;
  }
  if (joined != S::Unused0) in = code_of(joined);
}

// The items an instruction takes that pushes one value made only by
// reading them (and the program's values), or false for any other.
bool reads_only(const std::uint8_t* in, unsigned& takes) {
  switch (kOriginal[in[0]]) {
    case Op::Push: case Op::PushVar: case Op::PushVarW: case Op::PushArg: takes = 0; return true;
    case Op::PushArr: case Op::Chs: case Op::Not: takes = 1; return true;
    case Op::Add: case Op::Sub: case Op::Mul: case Op::Div: case Op::Mod: case Op::Eq: case Op::Ne: case Op::Gt:
    case Op::Lt: case Op::Ge: case Op::Le: case Op::StrEq: case Op::StrNeq: case Op::Conc:
      takes = 2;
      return true;
    case Op::Builtin: case Op::BuiltinX: takes = in[1]; return true;
    default: return false;
  }
}

// Whether the value pushed at instruction i is only read by the instruction
// that takes it, with nothing but reads_only instructions on the way: a
// builtin, a comparison, arithmetic or a test. 'append' is set where it is
// the left operand of a conc whose result is assigned to 'var' and dropped.
bool only_read(const Walk& w, std::size_t i, unsigned var, bool& append) {
  unsigned above = 0;  // values pushed after it, still on the stack
  for (std::size_t k = i + 1; k < w.starts.size(); ++k) {
    const std::uint8_t* in = &w.code[w.starts[k]];
    const Op op = kOriginal[in[0]];
    unsigned takes = 1;
    const bool test = op == Op::JTrue || op == Op::JFalse;
    if (!test && !reads_only(in, takes)) return false;
    if (takes <= above) {
      if (test) return false;
      above = above + 1 - takes;
      continue;
    }
    if (op != Op::Conc) return true;
    // The join made the assignment and its pop one step.
    const S store = w.at(k + 1);
    const std::uint8_t* ass = &w.code[w.starts[k + 1]];
    const bool wide = store == S::AssWPop;
    append = above == 1 && (store == S::AssPop || wide) && (wide ? kx::ReadU16(ass + 1) : ass[1]) == var;
    return append;
  }
  return false;
}

// Pushes of long variables that are only read borrow the text (see
// Step::BorrowVar); an append to the variable itself runs in place.
void borrow_texts(Walk& w, const ProgramShape& shape) {
  for (std::size_t i = 0; i + 1 < w.starts.size(); ++i) {
    if (!is_push_var(w.at(i))) continue;
    const unsigned var = w.var_named(i);
    bool append = false;
    if (shape.varLengths[var] < kBorrowFrom || !only_read(w, i, var, append)) continue;
    w.code[w.starts[i]] = code_of(for_width(w, i, S::BorrowVar));
    if (!append) continue;
    // The conc that appends: the first instruction after i that takes it.
    unsigned above = 0;
    for (std::size_t k = i + 1;; ++k) {
      unsigned takes = 0;
      reads_only(&w.code[w.starts[k]], takes);
      if (takes > above) {
        w.code[w.starts[k]] = code_of(S::ConcAssPop);
        break;
      }
      above = above + 1 - takes;
    }
  }
}

// Where control goes on from 'at' past line marks and jumps, or 'at' itself
// when that does not end (a loop of jumps runs as it stands).
std::uint32_t resolve(const std::vector<std::uint8_t>& code, std::uint32_t at) {
  constexpr int kHops = 16;
  std::uint32_t to = at;
  for (int hop = 0; hop < kHops; ++hop) {
    if (S(code[to]) == S::Line) to += kx::FixedLength(kx::Code(kx::Op::Line));
    else if (S(code[to]) == S::Jump) to = static_cast<std::uint32_t>(to + 1 + kx::ReadI16(&code[to + 1]));
    else return to;
  }
  return at;
}

// Rewrites a relative jump's target at 'field' when the new one is in reach.
void retarget(std::vector<std::uint8_t>& code, std::uint32_t field, std::uint32_t to) {
  std::int64_t d = std::int64_t(to) - field;
  if (d >= INT16_MIN && d <= INT16_MAX) kx::WriteU16(&code[field], static_cast<std::uint16_t>(d));
}

// Line marks and jumps lead straight to where control goes on: a line mark
// becomes Skip with that place, jumps (conditional ones too) aim at it.
void shorten_paths(std::vector<std::uint8_t>& code, const std::vector<std::uint32_t>& starts) {
  std::vector<std::uint32_t> ends(starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    std::uint32_t at = starts[i];
    S s = S(code[at]);
    bool relative = s == S::Jump || s == S::JTrue || s == S::JFalse;
    ends[i] = s == S::Line ? resolve(code, at)
              : relative   ? resolve(code, static_cast<std::uint32_t>(at + 1 + kx::ReadI16(&code[at + 1])))
                           : at;
  }
  for (std::size_t i = 0; i < starts.size(); ++i) {
    std::uint32_t at = starts[i];
    S s = S(code[at]);
    if (s == S::Line && ends[i] != at) {
      code[at] = code_of(S::Skip);
      kx::WriteU32(&code[at + 1], ends[i]);
    } else if (s == S::Jump || s == S::JTrue || s == S::JFalse) {
      retarget(code, at + 1, ends[i]);
    }
  }
}

// An arithmetic instruction's code as the file has it, whatever a join made of it.
std::uint8_t plain_op(std::uint8_t code) { return static_cast<std::uint8_t>(kOriginal[code]); }

// A test of a value against a literal and a jump: the range of values in
// which the jump goes one way.
void read_test(const std::uint8_t* code, std::uint32_t at, JoinedStep& r) {
  std::int32_t k = take_literal(code, at);
  S cmp = S(code[at]);
  std::uint32_t jumpAt = at + 1;
  bool onTrue = S(code[jumpAt]) == S::JTrue;
  bool below = cmp == S::Lt || cmp == S::Le || cmp == S::Gt || cmp == S::Ge;
  // The literal is never negative: k - 1 stays in range.
  r.k = below ? INT32_MIN : k;
  r.high = (cmp == S::Lt || cmp == S::Ge) ? k - 1 : k;
  bool holdsInside = cmp == S::Eq || cmp == S::Lt || cmp == S::Le;
  r.op2 = holdsInside == onTrue;
  r.next = go_on(code, jumpAt + 3);
  r.jump = go_on(code, static_cast<std::uint32_t>(jumpAt + 1 + kx::ReadI16(code + jumpAt + 1)));
}

// A second argument compared with the first, then a conditional jump: the
// argument (var), the comparison (op), whether it jumps when the comparison
// holds (op2) and where control goes either way.
void read_arg_test(const std::uint8_t* code, std::uint32_t at, JoinedStep& r) {
  r.var = code[at + 1];
  r.op = code[at + 2];
  const std::uint32_t jumpAt = at + 3;
  r.op2 = S(code[jumpAt]) == S::JTrue;
  r.next = go_on(code, jumpAt + 3);
  r.jump = go_on(code, static_cast<std::uint32_t>(jumpAt + 1 + kx::ReadI16(code + jumpAt + 1)));
}

// `a = a op X` with X as the step's code says.
void read_self_update(const std::uint8_t* code, std::uint32_t at, unsigned width, S form, JoinedStep& r) {
  if (form == S::SelfUpdateLit) {
    r.k = take_literal(code, at);
  } else {
    r.var = static_cast<std::uint16_t>(take_var(code, at));
    if (form == S::SelfUpdateVarLit) {
      r.k = take_literal(code, at);
      r.op2 = plain_op(code[at++]);
    } else if (form == S::SelfUpdateElem) {
      r.array = code[at + 1];
      at += 2;
    }
  }
  r.op = plain_op(code[at]);
  r.next = go_on(code, at + width + 3);
}

// `arr[i] = X`: X a literal (form 0), a variable and a literal (1) or two
// variables (2) by an arithmetic instruction.
void read_element_store(const std::uint8_t* code, std::uint32_t at, JoinedStep& r) {
  if (kOriginal[code[at]] == kx::Op::Push) {
    r.k = take_literal(code, at);
  } else {
    r.var = static_cast<std::uint16_t>(take_var(code, at));
    if (kOriginal[code[at]] == kx::Op::Push) {
      r.form = 1;
      r.k = take_literal(code, at);
    } else {
      r.form = 2;
      r.var2 = static_cast<std::uint16_t>(take_var(code, at));
    }
    r.op = plain_op(code[at++]);
  }
  r.array = code[at + 1];
  r.next = go_on(code, at + 3);
}

// `arr[i] = arr[i] op L`.
void read_element_update(const std::uint8_t* code, std::uint32_t at, JoinedStep& r) {
  take_var(code, at);
  r.array = code[at + 1];
  at += 2;
  r.k = take_literal(code, at);
  r.op = plain_op(code[at++]);
  r.next = go_on(code, at + 3);
}

// The operands of the joined step at 'at'; false for a step that reads
// its own.
bool read_joined(const std::uint8_t* code, std::uint32_t at, JoinedStep& r) {
  S s = S(code[at]);
  unsigned width = kOriginal[code[at]] == kx::Op::PushVarW ? 2 : 1;
  std::uint32_t after = at + 1 + width;
  switch (s) {
    case S::VarTestJump: case S::VarWTestJump: read_test(code, after, r); return true;
    case S::ArgTestJump:
      read_test(code, after, r);
      r.var2 = code[at + 1];
      return true;
    case S::ArgArgTestJump:
      read_arg_test(code, after, r);
      r.var2 = code[at + 1];
      return true;
    case S::SelfUpdateLit: case S::SelfUpdateVar: case S::SelfUpdateVarLit: case S::SelfUpdateElem:
      read_self_update(code, after, width, s, r);
      return true;
    case S::SelfUpdateLitW: case S::SelfUpdateVarW: case S::SelfUpdateVarLitW: case S::SelfUpdateElemW:
      read_self_update(code, after, width, S(code_of(s) - 1), r);
      return true;
    case S::ElemStore: case S::ElemStoreW: read_element_store(code, after, r); return true;
    case S::ElemUpdateLit: case S::ElemUpdateLitW: read_element_update(code, after, r); return true;
    default: return false;
  }
}

// An increment or decrement (its value dropped) at 'at' whose path leads
// to a test of the same variable: the joined code, or Unused0.
S step_and_test(const std::uint8_t* code, std::uint32_t at) {
  S s = S(code[at]);
  S joined = s == S::PreIncPop    ? S::PreIncTest
             : s == S::PostIncPop ? S::PostIncTest
             : s == S::PreDecPop  ? S::PreDecTest
             : s == S::PostDecPop ? S::PostDecTest
                                  : S::Unused0;
  if (joined == S::Unused0) return joined;
  std::uint32_t test = go_on(code, at + 3);
  return S(code[test]) == S::VarTestJump && code[test + 1] == code[at + 1] ? joined : S::Unused0;
}

// Reads the operands of the joined steps once the code is final. Past the
// most a step's number can tell, steps go back to their first instruction.
void read_joined_steps(std::vector<std::uint8_t>& code, const std::vector<std::uint32_t>& starts,
                       const ProgramShape& shape, std::vector<JoinedStep>& joined, std::vector<std::uint16_t>& joinedAt,
                       std::vector<ExprOp>& exprOps) {
  joined.assign(1, JoinedStep{});
  joinedAt.assign(code.size(), 0);
  // No step's micro-code starts at 0, so a plain call's 0 in joinedAt is none.
  exprOps.assign(1, expr_op(X::Room));
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::uint32_t at = starts[i];
    if (is_expression(S(code[at]))) {
      // An expression step finds its micro-code by its offset.
      std::size_t first = exprOps.size();
      read_expression(code.data(), starts, i, shape, exprOps);
      if (first <= UINT16_MAX) {
        joinedAt[at] = static_cast<std::uint16_t>(first);
      } else {
        code[at] = code_of(S(code[at]) == S::ExprDigit ? S::PushDigit
                           : S(code[at]) == S::ExprInt ? S::PushInt
                                                       : S(static_cast<std::uint8_t>(kOriginal[code[at]])));
        exprOps.resize(first);
      }
      continue;
    }
    JoinedStep r;
    if (!read_joined(code.data(), at, r)) continue;
    if (joined.size() > UINT16_MAX) {
      code[at] = static_cast<std::uint8_t>(kOriginal[code[at]]);
      continue;
    }
    joinedAt[at] = static_cast<std::uint16_t>(joined.size());
    joined.push_back(r);
  }
  // A for loop's step joins its test once the test has its operands.
  for (std::uint32_t at : starts) {
    S s = step_and_test(code.data(), at);
    if (s == S::Unused0 || joined.size() > UINT16_MAX) continue;
    JoinedStep r = joined[joinedAt[go_on(code.data(), at + 3)]];
    r.test = go_on(code.data(), at + 3);
    code[at] = code_of(s);
    joinedAt[at] = static_cast<std::uint16_t>(joined.size());
    joined.push_back(r);
  }
}

}  // namespace

void quicken_code(LoadedProgram& p, bool keepLineMarks) {
  std::vector<std::uint8_t>& code = p.code;
  std::vector<JoinedStep>& joined = p.joined;
  std::vector<std::uint16_t>& joinedAt = p.joinedAt;
  p.texts.clear();
  const ProgramShape shape{p.varLengths, p.arrayDescs, p.texts};
  std::size_t size = code.size();
  Walk w{code, {}};
  p.lineMarks.clear();
  for (std::size_t pos = 0; pos < size;) {
    std::size_t length = kx::InstructionLength(code.data(), size, pos);
    if (length == 0) {
      joined.assign(1, JoinedStep{});
      joinedAt.assign(code.size(), 0);
      p.exprOps.assign(1, expr_op(X::Room));
      return;
    }
    w.starts.push_back(static_cast<std::uint32_t>(pos));
    if (S(code[pos]) == S::Push) quicken_push(&code[pos], length);
    if (keepLineMarks && S(code[pos]) == S::Line) p.lineMarks.push_back(static_cast<std::uint32_t>(pos));
    pos += length;
  }
  for (std::size_t i = 0; i + 1 < w.starts.size(); ++i) join(w, i, shape);
  borrow_texts(w, shape);
  if (!keepLineMarks) shorten_paths(code, w.starts);
  read_joined_steps(code, w.starts, shape, joined, joinedAt, p.exprOps);
  write_calls(p, w.starts);
  if (!keepLineMarks) mark_loops(p, w.starts);
  link_call_entries(p);
}

}  // namespace quick
