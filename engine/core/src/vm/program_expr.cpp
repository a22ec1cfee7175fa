// The loader's expression steps: the pushes, arithmetic and comparisons of
// an expression read as a tree, what takes its value, and the tree written
// as micro-code for an accumulator.
#include "program_expr.h"

#include <algorithm>
#include <string>

#include "engine/text.h"
#include "expr_ops.h"
#include "kx/instruction.h"
#include "stack_ops.h"

namespace quick {

namespace {

using kx::Op;

struct Node {
  enum Kind : std::uint8_t { Var, Arg, Lit, Elem, Bin, Neg, Not } kind;
  std::uint8_t op = 0;     // Bin: the file's code of its instruction; Elem: the array
  std::uint16_t var = 0;   // Var: the variable; Arg: the argument's index
  std::int32_t k = 0;      // Lit: its integer reading
  bool truth = false;      // Lit: whether its text is true
  int a = -1, b = -1;      // operands: Elem's index, Bin's left and right, Neg's and Not's
  std::size_t end = 0;     // the instruction after its last
  // A value as it stands (a text), not a number the expression made.
  bool held() const { return kind <= Elem; }
  bool operand() const { return kind <= Lit; }
};

// The expression from an instruction on: its trees, left to right, and the
// most the plain instructions push at once.
struct Parse {
  std::vector<Node> nodes;
  std::vector<int> roots;
  std::size_t end = 0;  // the first instruction not taken
  std::uint32_t items = 0, chars = 0;
};

std::uint32_t slot_room(std::uint16_t cap) { return std::max<std::uint32_t>(cap, 11) + 1; }

// A literal's reading, truth and room, whatever the loader made of its push.
void read_literal(const std::uint8_t* code, std::uint32_t at, Node& n, std::uint32_t& room) {
  if (Step(code[at]) != Step::Push) {
    n.k = take_literal(code, at);
    n.truth = n.k != 0;
    room = value_len(n.k) + 1;
    return;
  }
  std::u16string text;
  for (const std::uint8_t* p = code + at + 1; p[0] | p[1]; p += 2)
    text.push_back(static_cast<char16_t>(p[0] | (p[1] << 8)));
  n.k = text_to_int(text.c_str());
  n.truth = str_nonzero(text.c_str());
  room = static_cast<std::uint32_t>(text.size()) + 1;
}

bool is_binary(Op op) { return (op >= Op::Add && op <= Op::Div) || op == Op::Mod || (op >= Op::Eq && op <= Op::Le); }

Parse parse(const std::uint8_t* code, const std::vector<std::uint32_t>& starts, std::size_t i,
            const ProgramShape& shape) {
  Parse p;
  std::vector<std::uint32_t> rooms;  // of the pushed values, as the roots
  std::uint32_t chars = 0;
  std::size_t j = i;
  for (; j < starts.size(); ++j) {
    const std::uint32_t at = starts[j];
    const Op op = kOriginal[code[at]];
    Node n{};
    std::uint32_t room = 12;  // a number's writing and its terminator
    unsigned operands = 0;
    if (op == Op::Push) {
      if (j == i && Step(code[at]) == Step::Push) break;
      n.kind = Node::Lit;
      read_literal(code, at, n, room);
    } else if (op == Op::PushVar || op == Op::PushVarW) {
      n.kind = Node::Var;
      n.var = op == Op::PushVarW ? kx::ReadU16(code + at + 1) : code[at + 1];
      room = slot_room(shape.varLengths[n.var]);
    } else if (op == Op::PushArg) {
      n.kind = Node::Arg;
      n.var = code[at + 1];
    } else if (op == Op::PushArr) {
      n.kind = Node::Elem;
      n.op = code[at + 1];
      room = slot_room(shape.arrays[n.op].elemLen);
      operands = 1;
    } else if (is_binary(op)) {
      n.kind = Node::Bin;
      n.op = static_cast<std::uint8_t>(op);
      operands = 2;
    } else if (op == Op::Chs) {
      n.kind = Node::Neg;
      operands = 1;
    } else if (op == Op::Not) {
      n.kind = Node::Not;
      room = 2;
      operands = 1;
    } else {
      break;
    }
    if (p.roots.size() < operands) break;
    for (unsigned k = 0; k < operands; ++k) {
      chars -= rooms.back();
      rooms.pop_back();
    }
    if (operands == 2) n.b = p.roots.back(), p.roots.pop_back();
    if (operands >= 1) n.a = p.roots.back(), p.roots.pop_back();
    n.end = j + 1;
    p.nodes.push_back(n);
    p.roots.push_back(static_cast<int>(p.nodes.size() - 1));
    rooms.push_back(room);
    chars += room;
    p.items = std::max(p.items, static_cast<std::uint32_t>(p.roots.size()));
    p.chars = std::max(p.chars, chars);
  }
  p.end = j;
  return p;
}

// What takes the expression's value.
enum class Taker : std::uint8_t { Push, Store, StoreElem, Test, Return, Copy };

struct Use {
  Taker taker = Taker::Push;
  int value = -1;            // the tree whose value is used
  int index = -1;            // StoreElem: the tree of the index
  std::size_t after = 0;     // the instruction after the taker
};

// Whether an element store's micro-code can take the value of n: a number
// made, a variable's, an argument's, an element's or a decimal literal's.
bool copies_whole(const std::uint8_t* code, const std::vector<std::uint32_t>& starts, const Node& n) {
  return n.kind != Node::Lit || Step(code[starts[n.end - 1]]) != Step::Push;
}

bool use_of(const std::uint8_t* code, const std::vector<std::uint32_t>& starts, const Parse& p, Use& u) {
  auto op = [&](std::size_t k) { return k < starts.size() ? kOriginal[code[starts[k]]] : Op::Unused0; };
  const std::size_t e = p.end;
  const bool popped = op(e + 1) == Op::Pop && e + 2 < starts.size();
  if (p.roots.empty()) return false;
  u.value = p.roots[0];
  const Node& first = p.nodes[u.value];
  if (p.roots.size() == 1) {
    if ((op(e) == Op::Ass || op(e) == Op::AssW) && popped) {
      u.taker = first.held() ? Taker::Copy : Taker::Store;
      u.after = e + 2;
      return true;
    }
    if ((op(e) == Op::JFalse || op(e) == Op::JTrue) && e + 1 < starts.size()) {
      u.taker = Taker::Test;
      u.after = e + 1;
      return true;
    }
    if (op(e) == Op::RetV && first.kind != Node::Arg && first.kind != Node::Lit) {
      u.taker = Taker::Return;
      u.after = e + 1;
      return true;
    }
  }
  if (p.roots.size() == 2 && op(e) == Op::ArrAss && popped && copies_whole(code, starts, p.nodes[p.roots[1]])) {
    u.taker = Taker::StoreElem;
    u.index = p.roots[0];
    u.value = p.roots[1];
    u.after = e + 2;
    return true;
  }
  if (first.held()) return false;
  u.taker = Taker::Push;
  u.after = first.end;
  return true;
}

// The micro-code of a tree; 'truth' asks for a held value's truth instead of
// its reading.
class Writer {
 public:
  Writer(const std::vector<Node>& nodes, std::vector<ExprOp>& ops) : nodes_(nodes), ops_(ops) {}

  void value(int n, bool truth) {
    const Node& x = nodes_[n];
    switch (x.kind) {
      case Node::Var: emit(truth ? X::TruthVar : X::LoadVar, 0, x.var); return;
      case Node::Arg: emit(truth ? X::TruthArg : X::LoadArg, static_cast<std::uint8_t>(x.var)); return;
      case Node::Lit: emit(X::LoadLit, 0, 0, truth ? x.truth : x.k); return;
      case Node::Elem:
        value(x.a, false);
        emit(truth ? X::ElemTruth : X::Elem, x.op);
        return;
      case Node::Neg: value(x.a, false); emit(X::Neg); return;
      case Node::Not: value(x.a, true); emit(X::Not); return;
      case Node::Bin: binary(x); return;
    }
  }

  // An element store's index, put aside for the store.
  void save() {
    emit(X::Save);
    note_saved(1);
  }
  void emit(X code, std::uint8_t small = 0, std::uint16_t var = 0, std::int32_t k = 0) {
    ops_.push_back(expr_op(code, small, var, k));
  }
  bool fits() const { return mostSaved_ <= static_cast<int>(kExprSaved); }

 private:
  void binary(const Node& x) {
    value(x.a, false);
    const Node& right = nodes_[x.b];
    const unsigned op = binary_index(Op(x.op));
    if (right.operand()) {
      const unsigned form = right.kind == Node::Var ? 0 : right.kind == Node::Arg ? 1 : 2;
      emit(X(kFirstBinary + op * kOperandForms + form), static_cast<std::uint8_t>(right.var), right.var, right.k);
      return;
    }
    emit(X::Save);
    note_saved(1);
    value(x.b, false);
    emit(X(kFirstBinary + op * kOperandForms + 3));
    note_saved(-1);
  }

  static unsigned binary_index(Op op) {
    if (op == Op::Mod) return 4;
    if (op >= Op::Eq) return 5 + static_cast<unsigned>(op) - static_cast<unsigned>(Op::Eq);
    return static_cast<unsigned>(op) - static_cast<unsigned>(Op::Add);
  }

  void note_saved(int d) {
    saved_ += d;
    mostSaved_ = std::max(mostSaved_, saved_);
  }

  const std::vector<Node>& nodes_;
  std::vector<ExprOp>& ops_;
  int saved_ = 0, mostSaved_ = 0;
};

// The code of an expression step standing at a push, or Unused0.
Step first_code(const std::uint8_t* code, std::uint32_t at) {
  switch (Step(code[at])) {
    case Step::PushVar: case Step::ExprVar: return Step::ExprVar;
    case Step::PushVarW: case Step::ExprVarW: return Step::ExprVarW;
    case Step::PushArg: case Step::ExprArg: return Step::ExprArg;
    case Step::PushDigit: case Step::ExprDigit: return Step::ExprDigit;
    case Step::PushInt: case Step::ExprInt: return Step::ExprInt;
    default: return Step::Unused0;
  }
}

// An end's code by what the value is: a number, a truth value, a quotient.
X end_for(X numberEnd, const Node& n) {
  unsigned kind = 0;
  if (n.kind == Node::Not || (n.kind == Node::Bin && Op(n.op) >= Op::Eq && Op(n.op) <= Op::Le)) kind = 1;
  else if (n.kind == Node::Bin && (Op(n.op) == Op::Div || Op(n.op) == Op::Mod)) kind = 2;
  return X(static_cast<unsigned>(numberEnd) + kind);
}

// Where control goes on past the taker, and a test's jump.
struct Goes {
  std::uint32_t next = 0, jump = 0;
};

Goes goes(const std::uint8_t* code, const std::vector<std::uint32_t>& starts, const Parse& p, const Use& u) {
  const std::uint32_t taker = starts[p.end];
  switch (u.taker) {
    case Taker::Push: return {starts[u.after], 0};
    case Taker::Return: return {taker + 1, 0};
    case Taker::Test:
      return {go_on(code, taker + 3), go_on(code, static_cast<std::uint32_t>(taker + 1 + kx::ReadI16(code + taker + 1)))};
    default: return {go_on(code, starts[u.after]), 0};
  }
}

// The whole micro-code of an expression step; false when it does not fit
// the values an expression may put aside.
bool write(const std::uint8_t* code, const std::vector<std::uint32_t>& starts, const Parse& p, const Use& u,
           std::vector<ExprOp>& ops) {
  Writer w(p.nodes, ops);
  const Node& value = p.nodes[u.value];
  const Goes g = goes(code, starts, p, u);
  w.emit(X::Room, 0, static_cast<std::uint16_t>(p.items), static_cast<std::int32_t>(p.chars));
  std::uint16_t stored = 0;
  std::uint8_t array = 0;
  const std::uint32_t taker = starts[p.end];
  if (u.taker == Taker::Store || u.taker == Taker::Copy)
    stored = kOriginal[code[taker]] == Op::AssW ? kx::ReadU16(code + taker + 1) : code[taker + 1];
  switch (u.taker) {
    case Taker::Push: w.value(u.value, false); w.emit(end_for(X::PushNumber, value)); break;
    case Taker::Store: w.value(u.value, false); w.emit(end_for(X::StoreNumber, value)); break;
    case Taker::Return:
      if (value.kind == Node::Var) {
        w.emit(X::ReturnVar, 0, value.var);
      } else if (value.kind == Node::Elem) {
        w.value(value.a, false);
        w.emit(X::ReturnElem, value.op);
      } else {
        w.value(u.value, false);
        w.emit(end_for(X::ReturnNumber, value));
      }
      break;
    case Taker::StoreElem:
      array = code[taker + 1];
      w.value(u.index, false);
      w.save();
      switch (value.kind) {
        case Node::Var: w.emit(X::CopyVarToElem, 0, value.var); break;
        case Node::Arg: w.emit(X::CopyArgToElem, static_cast<std::uint8_t>(value.var)); break;
        case Node::Elem: w.value(value.a, false); w.emit(X::CopyElemToElem, value.op); break;
        default: w.value(u.value, false); w.emit(end_for(X::StoreElemNumber, value)); break;
      }
      break;
    case Taker::Test:
      w.value(u.value, true);
      w.emit(kOriginal[code[taker]] == Op::JTrue ? X::JumpIfTrue : X::JumpIfFalse, 0, 0,
             static_cast<std::int32_t>(g.jump));
      break;
    case Taker::Copy:
      switch (value.kind) {
        case Node::Var: w.emit(X::CopyVar, 0, value.var); break;
        case Node::Arg: w.emit(X::CopyArg, static_cast<std::uint8_t>(value.var)); break;
        case Node::Elem: w.value(value.a, false); w.emit(X::CopyElem, value.op); break;
        default: w.emit(X::CopyNumber, 0, 0, value.k); break;
      }
      break;
  }
  w.emit(X::To, array, stored, static_cast<std::int32_t>(g.next));
  return w.fits();
}

}  // namespace

ExprPlan plan_expression(const std::uint8_t* code, const std::vector<std::uint32_t>& starts, std::size_t i,
                         const ProgramShape& shape) {
  Step first = first_code(code, starts[i]);
  if (first == Step::Unused0) return {};
  Parse p = parse(code, starts, i, shape);
  Use u;
  if (!use_of(code, starts, p, u)) return {};
  std::vector<ExprOp> ops;
  if (!write(code, starts, p, u, ops)) return {};
  return {first, u.after - i};
}

void read_expression(const std::uint8_t* code, const std::vector<std::uint32_t>& starts, std::size_t i,
                     const ProgramShape& shape, std::vector<ExprOp>& ops) {
  Parse p = parse(code, starts, i, shape);
  Use u;
  use_of(code, starts, p, u);
  write(code, starts, p, u, ops);
}

}  // namespace quick
