// The loader's loops run as one (loop_ops.h): the steps reachable from a
// loop's test, written as one stretch of micro-code.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "engine/builtins.h"
#include "kx/instruction.h"
#include "kx/opcodes.h"
#include "loop_ops.h"
#include "program_expr.h"
#include "quick_ops.h"
#include "stack_ops.h"

namespace quick {

namespace {

using S = Step;

// The first of builtin n's own numeric form's codes (see L::bit_not_Var)
// where the builtins' table holds the engine's own form, else 0.
unsigned own_form_codes(unsigned n) {
#define QEL_OWN_FORM_CODES(name)                                                                   \
  if (n == static_cast<unsigned>(Builtin::name) && g_numeric_forms[n] == &numeric_forms::name) \
    return static_cast<unsigned>(L::name##_Var);
  QEL_OWN_NUMERIC_FORMS(QEL_OWN_FORM_CODES)
#undef QEL_OWN_FORM_CODES
  return 0;
}
// Past the first, the codes on a variable and a number.
constexpr unsigned kOwnVarLit = 3;

// An increment or decrement: how it moves its variable, and whether its
// variable is 16-bit and its loop's test runs with it.
struct Move {
  int delta = 0;
  bool wide = false, tests = false;
};

Move move_of(S s) {
  switch (s) {
    case S::PreIncTest: case S::PostIncTest: return {1, false, true};
    case S::PreDecTest: case S::PostDecTest: return {-1, false, true};
    case S::PreIncPop: case S::PostIncPop: return {1, false, false};
    case S::PreDecPop: case S::PostDecPop: return {-1, false, false};
    case S::PreIncWPop: case S::PostIncWPop: return {1, true, false};
    case S::PreDecWPop: case S::PostDecWPop: return {-1, true, false};
    default: return {};
  }
}

// A joined store's code in a stretch, by its byte form.
L joined_code(S form) {
  switch (form) {
    case S::SelfUpdateLit: return L::SelfUpdateLit;
    case S::SelfUpdateVar: return L::SelfUpdateVar;
    case S::SelfUpdateVarLit: return L::SelfUpdateVarLit;
    case S::SelfUpdateElem: return L::SelfUpdateElem;
    case S::ElemStore: return L::ElemStore;
    default: return L::ElemUpdateLit;
  }
}

// The end of an expression step's micro-code (past its Room).
const ExprOp* expression_end(const ExprOp* e) {
  while (X((++e)->code) < X::PushNumber) {}
  return e;
}

// A step that may start a loop's stretch: a test of a variable, a for
// loop's step and test, or an expression step that tests.
bool is_loop_test(const LoadedProgram& p, std::uint32_t at) {
  const S s = S(p.code[at]);
  if (is_expression(s)) {
    const X end = X(expression_end(p.exprOps.data() + p.joinedAt[at])->code);
    return end == X::JumpIfTrue || end == X::JumpIfFalse;
  }
  return ((s >= S::PreIncTest && s <= S::PostDecTest) || s == S::VarTestJump || s == S::VarWTestJump) &&
         p.joinedAt[at] != 0;
}

// The stretch of one loop, written from its test on.
class Stretch {
 public:
  explicit Stretch(const LoadedProgram& p) : p_(p), code_(p.code.data()) {}

  // Writes the steps reachable from 'head'; false when none leads back to it.
  bool write(std::uint32_t head) {
    ops_.assign(1, expr_op(X::Room));
    std::vector<std::uint32_t> todo{head};
    while (!todo.empty()) {
      std::uint32_t pc = todo.back();
      todo.pop_back();
      if (at_.count(pc) || outside_.count(pc) || at_.size() >= kLoopSteps) continue;
      const std::size_t mark = ops_.size(), jumps = jumps_.size();
      at_[pc] = static_cast<std::uint16_t>(mark + 1);
      ops_.push_back(loop_op(L::Step, 0, 0, static_cast<std::int32_t>(pc)));
      if (!step(pc)) {
        ops_.resize(mark);
        jumps_.resize(jumps);
        at_.erase(pc);
        outside_.insert(pc);
        continue;
      }
      // The way on that comes first in the code (a loop's body before its
      // end, an if's first branch) is written next, so that it is reached
      // by position and the loop's own steps come before what follows it.
      const std::size_t ways = todo.size();
      for (std::size_t k = jumps; k < jumps_.size(); ++k) todo.push_back(jumps_[k].second);
      std::sort(todo.begin() + static_cast<std::ptrdiff_t>(ways), todo.end(), std::greater<>());
    }
    return resolve(head);
  }

  const std::vector<ExprOp>& ops() const { return ops_; }

 private:
  // Points each jump at its step's place, or at an exit to the interpreter.
  // A loop runs as one where a step leads back to its test and its body,
  // the test's way on that comes first in the code (a body after its test,
  // or before a test at its end), is a step of the stretch: a loop whose
  // body starts with a step of another kind would leave at once.
  bool resolve(std::uint32_t head) {
    if (jumps_.size() < 2 || !at_.count(std::min(jumps_[0].second, jumps_[1].second))) return false;
    bool back = false;
    for (auto [index, pc] : jumps_) {
      back = back || pc == head;
      auto in = at_.find(pc);
      std::size_t to = in != at_.end() ? in->second : exit(pc);
      ops_[index].k = static_cast<std::int32_t>(to);
      follow(ops_[index], to - index);
    }
    mark_tested_updates();
    mark_stores_on();
    return back && ops_.size() <= UINT16_MAX;
  }

  // A self-update or an increment whose To leads to its variable's test (a
  // for loop's step or a while loop's last step going back to its test)
  // goes into the test without a dispatch or a reload (see L::SelfUpdateLit
  // and L::IncTested).
  void mark_tested_updates() {
    for (std::size_t u = 0; u + 1 < ops_.size(); ++u) {
      const L code = L(ops_[u].code);
      const bool inc = code == L::Inc;
      if (!inc && code != L::SelfUpdateLit && code != L::SelfUpdateVar && code != L::SelfUpdateVarLit) continue;
      if (X(ops_[u + 1].code) != X::To && L(ops_[u + 1].code) != L::Next) continue;
      const ExprOp& test = ops_[static_cast<std::size_t>(ops_[u + 1].k)];
      if (L(test.code) != L::VarRange || test.var != ops_[u].var) continue;
      if (inc) ops_[u].code = static_cast<std::uint8_t>(L::IncTested);
      else ops_[u].small |= 1;
      ops_[u + 1].var = static_cast<std::uint16_t>(ops_[static_cast<std::size_t>(ops_[u + 1].k) + 2].k);
    }
  }

  // A number stored in a variable whose To is a Next goes on by position
  // (see L::StoreNumberOn).
  void mark_stores_on() {
    for (std::size_t u = 0; u + 1 < ops_.size(); ++u)
      if (X(ops_[u].code) == X::StoreNumber && L(ops_[u + 1].code) == L::Next)
        ops_[u].code = static_cast<std::uint8_t>(L::StoreNumberOn);
  }

  // Marks a jump whose step is written right after it (see L::Next): a To
  // followed by that step's Step, a JumpIfTrue or JumpIfFalse by its To
  // and the Step.
  static void follow(ExprOp& op, std::size_t distance) {
    if (X(op.code) == X::To && distance == 2) op.code = static_cast<std::uint8_t>(L::Next);
    else if (X(op.code) != X::To && distance == 3) op.small = 1;
  }

  std::size_t exit(std::uint32_t pc) {
    auto [it, fresh] = exits_.emplace(pc, ops_.size() + 1);
    if (fresh) {
      ops_.push_back(loop_op(L::Step, 0, 0, static_cast<std::int32_t>(pc)));
      ops_.push_back(loop_op(L::Exit, 0, 0, static_cast<std::int32_t>(pc)));
    }
    return it->second;
  }

  // An operation whose k is where control goes (a code offset, resolved later).
  void jump(ExprOp op, std::uint32_t pc) {
    jumps_.emplace_back(ops_.size(), pc);
    ops_.push_back(op);
  }

  // The step at pc past its Step; false for a step of another kind.
  bool step(std::uint32_t pc) {
    const S s = S(code_[pc]);
    const std::uint16_t entry = p_.joinedAt[pc];
    if (is_expression(s)) {
      return expression(p_.exprOps.data() + entry);
    }
    if (s == S::ISwitch) {
      switch_table(pc);
      return true;
    }
    if (s == S::Push) return literal_store(pc);
    const Move m = move_of(s);
    if ((m.delta == 0 || m.tests) && entry == 0) return false;  // no operands read: the step runs as it stands
    const JoinedStep& r = p_.joined[entry];
    if (m.delta != 0) {
      const unsigned v = m.wide ? kx::ReadU16(code_ + pc + 1) : code_[pc + 1];
      const auto delta = static_cast<std::uint8_t>(static_cast<std::int8_t>(m.delta));
      if (m.tests) {
        test(loop_op(L::IncRange, delta, static_cast<std::uint16_t>(v), r.k), r);
      } else {
        ops_.push_back(loop_op(L::Inc, delta, static_cast<std::uint16_t>(v)));
        jump(expr_op(X::To), go_on(code_, pc + (m.wide ? 4 : 3)));
      }
      return true;
    }
    if (s == S::VarTestJump || s == S::VarWTestJump) {
      std::uint32_t at = pc;
      test(loop_op(L::VarRange, 0, static_cast<std::uint16_t>(take_var(code_, at)), r.k), r);
      return true;
    }
    if (is_pass_step(s)) {
      std::uint32_t at = pc;
      const auto v = static_cast<std::uint16_t>(take_var(code_, at));  // the stored variable or the element's index
      ops_.push_back(joined_op(joined_code(Step(code_of(s) & ~1u)), v, entry));
      jump(expr_op(X::To), r.next);
      return true;
    }
    return false;
  }

  // An iswitch (see L::Switch): an entry not set leads where the default does.
  void switch_table(std::uint32_t pc) {
    ops_.push_back(loop_op(L::Switch, 0, kx::ReadU16(code_ + pc + 1)));
    const std::uint32_t table = pc + 3;
    const std::uint16_t fallback = kx::ReadU16(code_ + table + 2 * kx::kSwitchDefault);
    for (unsigned k = 0; k < kx::kSwitchEntries; ++k) {
      const std::uint16_t d = kx::ReadU16(code_ + table + 2 * k);
      jump(expr_op(X::To), go_on(code_, table + (d != 0 ? d : fallback)));
    }
  }

  // A literal text pushed, stored in a variable and popped (see
  // L::StoreText); false for a push that something else takes.
  bool literal_store(std::uint32_t pc) {
    const LiteralScan lit = scan_literal(code_ + pc + 1);  // as the push reads it
    const auto n = static_cast<std::uint32_t>(lit.len);
    const std::uint32_t at = pc + 3 + 2 * n;
    const S store = S(code_[at]);
    if ((store != S::AssPop && store != S::AssWPop) || n > UINT16_MAX) return false;
    const bool wide = store == S::AssWPop;
    const auto v = static_cast<std::uint16_t>(wide ? kx::ReadU16(code_ + at + 1) : code_[at + 1]);
    ops_[0].var = std::max<std::uint16_t>(ops_[0].var, 1);
    ops_[0].k = std::max<std::int32_t>(ops_[0].k, static_cast<std::int32_t>(n + 1));
    ops_.push_back(loop_op(L::StoreText, lit.digits, v, static_cast<std::int32_t>(pc + 1)));
    ops_.push_back(expr_op(X::To, 0, static_cast<std::uint16_t>(n), static_cast<std::int32_t>(lit.value)));
    jump(expr_op(X::To), go_on(code_, at + (wide ? 4 : 3)));
    return true;
  }

  // A joined store's operation on 'v' (see L::SelfUpdateLit): the operands
  // of a number stored in an element and of the commonest self-updates in
  // the operation itself, the others' by their joined step.
  ExprOp joined_op(L code, std::uint16_t v, std::uint16_t entry) const {
    const JoinedStep& r = p_.joined[entry];
    static_assert(static_cast<unsigned>(kx::Op::Mul) < 0x80, "an arithmetic code and a flag share a byte");
    const auto arith = static_cast<std::uint8_t>(r.op << 1);
    switch (code) {
      case L::ElemStore:
        return r.form == 0 && room_holds(r.k, p_.arrayDescs[r.array].elemLen) ? loop_op(L::ElemStoreLit, r.array, v, r.k)
                                                                         : loop_op(code, 0, v, entry);
      case L::SelfUpdateLit: return loop_op(code, arith, v, r.k);
      case L::SelfUpdateVar: return loop_op(code, arith, v, r.var);
      default: return loop_op(code, 0, v, entry);
    }
  }

  // A range test (see read_test) and its two ways on.
  void test(ExprOp range, const JoinedStep& r) {
    ops_.push_back(range);
    ops_.push_back(expr_op(X::To, 0, 0, static_cast<std::int32_t>(static_cast<std::uint32_t>(r.high) - static_cast<std::uint32_t>(r.k))));
    jump(expr_op(X::JumpIfTrue), r.op2 ? r.jump : r.next);
    jump(expr_op(X::To), r.op2 ? r.next : r.jump);
  }

  // An expression step's micro-code, its Room counted in the stretch's.
  bool expression(const ExprOp* e) {
    ops_[0].var = std::max(ops_[0].var, e[0].var);
    ops_[0].k = std::max(ops_[0].k, e[0].k);
    const std::size_t first = ops_.size();
    for (++e;; ++e) {
      const X c = X(e->code);
      if (c < X::PushNumber) {
        // An operator on its first operand in one is read as its two
        // operations, which the joins below know.
        ExprOp load, binary;
        if (split_first_operand(*e, load, binary)) {
          value_op(load, first);
          value_op(binary, first);
        } else {
          value_op(*e, first);
        }
        continue;
      }
      const bool stores = (c >= X::StoreNumber && c <= X::StoreElemQuotient) || c == X::CopyVar || c == X::CopyElem ||
                          c == X::CopyNumber || c == X::CopyVarToElem || c == X::CopyElemToElem ||
                          c == X::StoreResult;
      if (c == X::JumpIfTrue || c == X::JumpIfFalse) jump(*e, static_cast<std::uint32_t>(e->k));
      else if (stores) ops_.push_back(*e);
      else return false;
      jump(e[1], static_cast<std::uint32_t>(e[1].k));
      if (c == X::JumpIfTrue || c == X::JumpIfFalse) join_test(first);
      return true;
    }
  }

  // An expression step's operation, joined with the one before it (past
  // 'first') where the two run as one (see L::SaveVar and the own numeric
  // forms' codes).
  void value_op(ExprOp e, std::size_t first) {
    ExprOp* last = ops_.size() > first && X(ops_.back().code) == X::LoadVar ? &ops_.back() : nullptr;
    const X c = X(e.code);
    if (c == X::Save && last) {
      last->code = static_cast<std::uint8_t>(L::SaveVar);
      return;
    }
    const unsigned own = c >= X::NumericVar && c <= X::NumericSaved ? own_form_codes(e.var) : 0;
    if (own && c == X::NumericLit && last) {
      *last = loop_op(L(own + kOwnVarLit), 0, last->var, e.k);
      return;
    }
    if (own) e.code = static_cast<std::uint8_t>(own + (e.code - static_cast<unsigned>(X::NumericVar)));
    ops_.push_back(e);
  }

  // A test that is only a comparison of two variables, the truth of an
  // element at a variable or the comparison of its text with a variable's,
  // runs as one operation (see L::TestEq), its load's place taken.
  void join_test(std::size_t first) {
    if (ops_.size() - first != 4 || X(ops_[first].code) != X::LoadVar) return;
    const unsigned code = ops_[first + 1].code, eq = static_cast<unsigned>(X::EqVar);
    if (range_test(first)) return;
    if (X(code) == X::ElemTruth) ops_[first].code = static_cast<std::uint8_t>(L::TestElem);
    else if (X(code) == X::TextEqElemVar) ops_[first].code = static_cast<std::uint8_t>(L::TestTextElem);
    else if (code >= eq && code <= static_cast<unsigned>(X::LeVar) && (code - eq) % kOperandForms == 0)
      ops_[first].code = static_cast<std::uint8_t>(static_cast<unsigned>(L::TestEq) + (code - eq) / kOperandForms);
    else
      return;
    ops_[first].small = X(ops_[first + 2].code) == X::JumpIfTrue;
  }

  // A test that is only a comparison of a variable with a number runs as a
  // range test (see L::VarRange) on the values that take its jump, the
  // comparison's place holding the range's span.
  bool range_test(std::size_t first) {
    const unsigned code = ops_[first + 1].code, eq = static_cast<unsigned>(X::EqLit);
    if (code < eq || code > static_cast<unsigned>(X::LeLit) || (code - eq) % kOperandForms != 0) return false;
    const bool onTrue = X(ops_[first + 2].code) == X::JumpIfTrue;
    const std::int64_t k = ops_[first + 1].k;
    std::int64_t low = INT32_MIN, high = INT32_MAX;
    // The comparisons in their operators' order, each with the one that
    // holds where it does not.
    enum Rel : unsigned { kEq, kNe, kGt, kLt, kGe, kLe };
    static constexpr Rel kOpposite[] = {kNe, kEq, kLe, kGe, kLt, kGt};
    const auto written = static_cast<Rel>((code - eq) / kOperandForms);
    switch (onTrue ? written : kOpposite[written]) {
      case kEq: low = high = k; break;
      case kGt: low = k + 1; break;
      case kLt: high = k - 1; break;
      case kGe: low = k; break;
      case kLe: high = k; break;
      case kNe: return false;  // no one range
    }
    if (low > high) return false;
    ops_[first] = loop_op(L::VarRange, 0, ops_[first].var, static_cast<std::int32_t>(low));
    ops_[first + 1] = expr_op(X::To, 0, 0, static_cast<std::int32_t>(static_cast<std::uint32_t>(high - low)));
    return true;
  }

  const LoadedProgram& p_;
  const std::uint8_t* code_;
  std::vector<ExprOp> ops_;
  std::map<std::uint32_t, std::uint16_t> at_;      // a step's offset: the index of its Step
  std::map<std::uint32_t, std::size_t> exits_;     // an offset outside: the index of its Exit
  std::set<std::uint32_t> outside_;                // steps of other kinds met
  std::vector<std::pair<std::size_t, std::uint32_t>> jumps_;  // an operation's index, where its k leads
};

// An expression step that tests gets a copy of its micro-code whose Room
// is marked and follows a Head giving the stretch (see loop_ops.h).
void mark_expression_loop(LoadedProgram& p, std::uint32_t at, std::size_t stretch) {
  const std::size_t entry = p.joinedAt[at], head = p.exprOps.size();
  const std::size_t count = static_cast<std::size_t>(expression_end(p.exprOps.data() + entry) - (p.exprOps.data() + entry)) + 2;
  p.exprOps.push_back(loop_op(L::Head, 0, 0, static_cast<std::int32_t>(stretch)));
  for (std::size_t k = 0; k < count; ++k) p.exprOps.push_back(p.exprOps[entry + k]);
  p.exprOps[head + 1].small = kRoomLoop;
  p.joinedAt[at] = static_cast<std::uint16_t>(head + 1);
}

}  // namespace

void mark_loops(LoadedProgram& p, const std::vector<std::uint32_t>& starts) {
  for (std::uint32_t at : starts) {
    if (!is_loop_test(p, at)) continue;
    Stretch stretch(p);
    const std::size_t first = p.exprOps.size();
    if (!stretch.write(at)) continue;
    // Steps find the stretch, and an expression test its copy after it, by a 16-bit index.
    const bool expression = is_expression(S(p.code[at]));
    if ((expression ? first + stretch.ops().size() + 1 : first) > UINT16_MAX) continue;
    p.exprOps.insert(p.exprOps.end(), stretch.ops().begin(), stretch.ops().end());
    if (expression) {
      mark_expression_loop(p, at, first);
      continue;
    }
    JoinedStep& r = p.joined[p.joinedAt[at]];
    r.loop = 1;
    r.stretch = static_cast<std::uint16_t>(first);
  }
}

}  // namespace quick
