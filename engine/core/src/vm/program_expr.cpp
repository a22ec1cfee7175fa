// The loader's expression steps: the pushes, arithmetic and comparisons of
// an expression read as a tree, what takes its value, and the tree written
// as micro-code for an accumulator.
#include "program_expr.h"

#include <algorithm>
#include <string>

#include "engine/builtins.h"
#include "engine/text.h"
#include "expr_ops.h"
#include "kx/instruction.h"
#include "stack_ops.h"

namespace quick {

namespace {

using kx::Op;

struct Node {
  // Pure: a builtin that only computes (PureArgs) on its arguments; TextEq:
  // streq or strneq of two texts.
  enum Kind : std::uint8_t { Var, Arg, Lit, Elem, Bin, Neg, Not, TextIs, Stack, Pure, TextEq } kind;
  std::uint8_t op = 0;     // Bin, TextIs, TextEq: the file's code of its instruction; Elem: the array
  // Var: the variable; Arg: the argument's index; Stack: the item below the
  // step's start (0 the nearest); Pure: the builtin
  std::uint16_t var = 0;
  std::int32_t k = 0;      // Lit: its integer reading
  bool truth = false;      // Lit: whether its text is true
  std::uint32_t text = 0;  // Lit: its text's code offset when pushed as a text, else 0
  int a = -1, b = -1;      // operands: Elem's index, Bin's left and right, Neg's and Not's, TextEq's
  std::vector<int> args;   // Pure: its arguments
  // Pure: the items and characters (at most) the plain instructions have
  // pushed below its result's push
  std::uint32_t itemsBelow = 0, charsBelow = 0;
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
  std::uint16_t below = 0;  // items below the step's start it takes as operands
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
  n.text = at + 1;
  room = static_cast<std::uint32_t>(text.size()) + 1;
}

// A comparison of texts (streq, strneq) of a variable or an argument with a
// literal, either way round: the variable's or argument's node ('held') and
// the literal's, or false for other operands.
bool text_operands(const std::vector<Node>& nodes, int x, int y, int& held, int& lit) {
  for (int pass = 0; pass < 2; ++pass, std::swap(x, y)) {
    const Node& a = nodes[static_cast<std::size_t>(x)];
    if ((a.kind == Node::Var || a.kind == Node::Arg) && nodes[static_cast<std::size_t>(y)].kind == Node::Lit) {
      held = x;
      lit = y;
      return true;
    }
  }
  return false;
}

bool is_binary(Op op) { return (op >= Op::Add && op <= Op::Div) || op == Op::Mod || (op >= Op::Eq && op <= Op::Le); }

// A builtin call at 'at' whose builtin only computes with its count of
// arguments, which are the last roots, none of them below the step: its
// number.
bool pure_call(const std::uint8_t* code, std::uint32_t at, const Parse& p, std::uint16_t& number) {
  const Op op = kOriginal[code[at]];
  if (op != Op::Builtin && op != Op::BuiltinX) return false;
  const unsigned nargs = code[at + 1];
  number = op == Op::Builtin ? code[at + 2] : kx::ReadU16(code + at + 2);
  if (!bi_pure(number, nargs) || nargs > p.roots.size()) return false;
  for (std::size_t k = p.roots.size() - nargs; k < p.roots.size(); ++k)
    if (p.nodes[static_cast<std::size_t>(p.roots[k])].kind == Node::Stack) return false;
  return true;
}

// Whether node n can be one side of a comparison of texts read where they
// lie (TextEq): a value as it stands, or a builtin's result.
bool text_side(const Node& n) { return n.held() || n.kind == Node::Pure; }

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
    } else if ((op == Op::StrEq || op == Op::StrNeq) && p.roots.size() >= 2 &&
               text_operands(p.nodes, p.roots[p.roots.size() - 2], p.roots.back(), n.a, n.b)) {
      // Its operands are read where they stand, not as trees.
      n.kind = Node::TextIs;
      n.op = static_cast<std::uint8_t>(op);
      room = 2;
      chars -= rooms.back();
      rooms.pop_back();
      chars -= rooms.back();
      rooms.pop_back();
      p.roots.resize(p.roots.size() - 2);
    } else if ((op == Op::StrEq || op == Op::StrNeq) && p.roots.size() >= 2 &&
               text_side(p.nodes[static_cast<std::size_t>(p.roots[p.roots.size() - 2])]) &&
               text_side(p.nodes[static_cast<std::size_t>(p.roots.back())])) {
      n.kind = Node::TextEq;
      n.op = static_cast<std::uint8_t>(op);
      room = 2;
      operands = 2;
    } else if (pure_call(code, at, p, n.var)) {
      // Its arguments are read where they stand; its result, a number or a
      // text, takes their place.
      n.kind = Node::Pure;
      const unsigned nargs = code[at + 1];
      n.args.assign(p.roots.end() - nargs, p.roots.end());
      for (unsigned k = 0; k < nargs; ++k) {
        chars -= rooms.back();
        rooms.pop_back();
      }
      p.roots.resize(p.roots.size() - nargs);
      n.itemsBelow = static_cast<std::uint32_t>(p.roots.size());
      n.charsBelow = chars;
    } else {
      break;
    }
    // Operands its own values do not give are the items below the step's
    // start, the nearest first, deeper than all its values.
    while (p.roots.size() < operands) {
      Node below{};
      below.kind = Node::Stack;
      below.var = p.below++;
      p.nodes.push_back(below);
      p.roots.insert(p.roots.begin(), static_cast<int>(p.nodes.size() - 1));
      rooms.insert(rooms.begin(), 0);
    }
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
enum class Taker : std::uint8_t { Push, Store, StoreElem, Test, Return, Copy, Call };

struct Use {
  Taker taker = Taker::Push;
  int value = -1;            // the tree whose value is used
  int index = -1;            // StoreElem: the tree of the index
  std::size_t after = 0;     // the instruction after the taker
};

// Whether an element store's micro-code can take the value of n: a number
// made, a variable's, an argument's, an element's or a decimal literal's
// (not a builtin's result, which may be a text).
bool copies_whole(const std::uint8_t* code, const std::vector<std::uint32_t>& starts, const Node& n) {
  return n.kind == Node::Pure ? false : n.kind != Node::Lit || Step(code[starts[n.end - 1]]) != Step::Push;
}

// Where control goes with a truth value left at 'at' by a test: through
// `and` and `or` (each keeps a value that decides it and jumps, or drops
// one that does not) to the conditional jump that drops it; 0 where
// anything else takes the value.
std::uint32_t truth_goes(const std::uint8_t* code, std::uint32_t at, bool truth) {
  constexpr int kHops = 16;
  for (int hop = 0; hop < kHops; ++hop) {
    at = go_on(code, at);
    const Op o = kOriginal[code[at]];
    const auto target = static_cast<std::uint32_t>(at + 1 + kx::ReadI16(code + at + 1));
    if (o == Op::JFalse) return go_on(code, truth ? at + 3 : target);
    if (o == Op::JTrue) return go_on(code, truth ? target : at + 3);
    if (o != Op::And && o != Op::Or) return 0;
    if (truth != (o == Op::Or)) return go_on(code, at + 3);
    at = target;
  }
  return 0;
}

// What takes the value of parse p, its instructions as they stand.
bool take(const std::uint8_t* code, const std::vector<std::uint32_t>& starts, const Parse& p, Use& u) {
  auto op = [&](std::size_t k) { return k < starts.size() ? kOriginal[code[starts[k]]] : Op::Unused0; };
  const std::size_t e = p.end;
  const bool popped = op(e + 1) == Op::Pop && e + 2 < starts.size();
  if (p.roots.empty()) return false;
  u.value = p.roots[0];
  if (op(e) == Op::FarCall || op(e) == Op::NearCall) {
    // A call's values are numbers or copies of values; a text literal's
    // push (not made a number's) and a builtin's result are left to the
    // plain instructions.
    for (int r : p.roots)
      if (!copies_whole(code, starts, p.nodes[static_cast<std::size_t>(r)])) return false;
    u.taker = Taker::Call;
    u.after = e + 1;
    return true;
  }
  const Node& first = p.nodes[u.value];
  if (p.roots.size() == 1) {
    if ((op(e) == Op::Ass || op(e) == Op::AssW) && popped) {
      u.taker = first.held() ? Taker::Copy : Taker::Store;
      u.after = e + 2;
      return true;
    }
    // A test's, or one side of `and` or `or` whose value a test takes.
    const bool andOr = (op(e) == Op::And || op(e) == Op::Or) && truth_goes(code, starts[e], false) &&
                       truth_goes(code, starts[e], true);
    if ((op(e) == Op::JFalse || op(e) == Op::JTrue || andOr) && e + 1 < starts.size()) {
      u.taker = Taker::Test;
      u.after = e + 1;
      return true;
    }
    // A number literal returned (as a text it is left to the plain instructions).
    if (op(e) == Op::RetV && first.kind != Node::Arg && copies_whole(code, starts, first)) {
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

// What takes the value of parse p.
bool use_of(const std::uint8_t* code, const std::vector<std::uint32_t>& starts, const Parse& p, Use& u) {
  if (!take(code, starts, p, u)) return false;
  // Items below the start are taken only where one value ends the step, and
  // with no builtin run and no texts compared, whose room is counted from
  // the step's start.
  if (!p.below) return true;
  for (const Node& n : p.nodes)
    if (n.kind == Node::Pure || n.kind == Node::TextEq) return false;
  return p.below <= UINT8_MAX && p.roots.size() == 1 &&
         (u.taker == Taker::Store || u.taker == Taker::Test || u.taker == Taker::Push || u.taker == Taker::Return);
}

// What a value the expression makes is: a number (0), a truth value (1),
// or a quotient or remainder (2), which is the empty text when its divisor
// was 0.
unsigned end_kind(const Node& n) {
  if (n.kind == Node::Not || n.kind == Node::TextIs || n.kind == Node::TextEq ||
      (n.kind == Node::Bin && Op(n.op) >= Op::Eq && Op(n.op) <= Op::Le))
    return 1;
  if (n.kind == Node::Bin && (Op(n.op) == Op::Div || Op(n.op) == Op::Mod)) return 2;
  return 0;
}

// The micro-code of a tree; 'truth' asks for a held value's truth instead of
// its reading.
class Writer {
 public:
  Writer(const std::uint8_t* code, const std::vector<Node>& nodes, std::uint16_t below, std::uint32_t chars,
         std::vector<char16_t>& texts, std::vector<ExprOp>& ops, bool numeric)
      : code_(code), nodes_(nodes), below_(below), chars_(chars), texts_(texts), ops_(ops), numeric_(numeric) {}

  void value(int n, bool truth) {
    const Node& x = nodes_[n];
    switch (x.kind) {
      case Node::Var: emit(truth ? X::TruthVar : X::LoadVar, 0, x.var); return;
      case Node::Arg: emit(truth ? X::TruthArg : X::LoadArg, static_cast<std::uint8_t>(x.var)); return;
      case Node::Lit: emit(X::LoadLit, 0, 0, truth ? x.truth : x.k); return;
      case Node::Elem:
        if (!truth && element_at_var(x.a, x.op)) return;
        value(x.a, false);
        emit(truth ? X::ElemTruth : X::Elem, x.op);
        return;
      case Node::Neg: value(x.a, false); emit(X::Neg); return;
      case Node::Not: value(x.a, true); emit(X::Not); return;
      case Node::Bin: binary(x); return;
      case Node::TextIs: text_is(x); return;
      // Read above the depth left once the items below were dropped.
      case Node::Stack: emit(X::LoadStack, static_cast<std::uint8_t>(below_ - 1 - x.var)); return;
      case Node::Pure:
        if (numeric(x)) return numeric_call(x);
        if (texts(x)) return texts_call(x);
        pure(x, truth ? kPureTruth : 0);
        // Where its result is a text, the plain instructions' push of it.
        emit(X::ResultRoom, 0, static_cast<std::uint16_t>(x.itemsBelow + 1), static_cast<std::int32_t>(x.charsBelow));
        return;
      case Node::TextEq: text_eq(x); return;
    }
  }

  // Builtin x run on its arguments; its result is read as 'how' says
  // (kPureTruth, kPureResult, or as an integer). Where only its length
  // bounds it ('bounded': it is stored or pushed), a piece form leaves it
  // where it lies; elsewhere it is read up to its terminator.
  void pure(const Node& x, std::int32_t how, bool bounded = false) {
    const auto nargs = static_cast<unsigned>(x.args.size());
    const unsigned base = put_args(x.args.data(), nargs);
    emit(bounded && g_piece_forms[x.var] ? X::Piece : X::Pure, static_cast<std::uint8_t>(base), x.var,
         static_cast<std::int32_t>(nargs) | how);
    places_ = base;
  }

  // Whether builtin x runs on numbers the micro-code makes (its numeric
  // form, on the two arguments at most it reads): its result is a number
  // whatever its arguments.
  bool numeric(const Node& x) const {
    return numeric_ && x.kind == Node::Pure && x.args.size() <= 2 && g_numeric_forms[x.var];
  }

  // Whether builtin x runs on its two arguments' texts where they lie (its
  // texts form): its result is a number.
  bool texts(const Node& x) const { return x.kind == Node::Pure && x.args.size() == 2 && g_texts_forms[x.var]; }

  // Whether builtin x's result is a number the micro-code makes.
  bool number_made(const Node& x) const { return numeric(x) || texts(x); }

  bool fits() const { return !fails_ && mostSaved_ <= static_cast<int>(kExprSaved) && mostPlaces_ <= kArgPlaces; }

  // An element store's index, put aside for the store.
  void save() {
    emit(X::Save);
    note_saved(1);
  }
  void emit(X code, std::uint8_t small = 0, std::uint16_t var = 0, std::int32_t k = 0) {
    ops_.push_back(expr_op(code, small, var, k));
  }

 private:
  // Builtin x's numeric form on its arguments' integer readings (none
  // given reads 0), as a binary operator on its operands.
  void numeric_call(const Node& x) {
    if (x.args.empty()) emit(X::LoadLit);
    else value(x.args[0], false);
    if (x.args.size() < 2) return emit(X::NumericLit, 0, x.var);
    const Node& right = nodes_[static_cast<std::size_t>(x.args[1])];
    if (right.kind == Node::Var) return emit(X::NumericVar, 0, x.var, right.var);
    if (right.kind == Node::Lit) return emit(X::NumericLit, 0, x.var, right.k);
    save();
    value(x.args[1], false);
    emit(X::NumericSaved, 0, x.var);
    note_saved(-1);
  }

  // Builtin x's texts form on its two arguments: variables read where they
  // lie, other values put at places of their own.
  void texts_call(const Node& x) {
    const Node& a = nodes_[static_cast<std::size_t>(x.args[0])];
    const Node& b = nodes_[static_cast<std::size_t>(x.args[1])];
    if (a.kind == Node::Var && b.kind == Node::Var)
      return emit(X::TextsVars, 0, x.var, static_cast<std::int32_t>(a.var | (std::uint32_t{b.var} << 16)));
    const unsigned base = put_args(x.args.data(), 2);
    emit(X::TextsPlaces, static_cast<std::uint8_t>(base), x.var);
    places_ = base;
  }

  // The reading of an element of 'array' at index n where n is a variable,
  // or a variable plus or less a literal, as one operation; false otherwise.
  bool element_at_var(int n, std::uint8_t array) {
    const Node& x = nodes_[static_cast<std::size_t>(n)];
    if (x.kind == Node::Var) {
      emit(X::ElemVar, array, x.var);
      return true;
    }
    std::int32_t k;
    if (!var_plus(x, k)) return false;
    emit(X::ElemVarAdd, array, nodes_[static_cast<std::size_t>(x.a)].var, k);
    return true;
  }

  // Whether x is a variable plus or less a literal, k what it adds (less the
  // lowest number has no negative).
  bool var_plus(const Node& x, std::int32_t& k) const {
    if (x.kind != Node::Bin || (Op(x.op) != Op::Add && Op(x.op) != Op::Sub)) return false;
    const Node& left = nodes_[static_cast<std::size_t>(x.a)];
    const Node& right = nodes_[static_cast<std::size_t>(x.b)];
    if (left.kind != Node::Var || right.kind != Node::Lit || (Op(x.op) == Op::Sub && right.k == INT32_MIN)) return false;
    k = Op(x.op) == Op::Sub ? -right.k : right.k;
    return true;
  }

  void binary(const Node& x) {
    std::int32_t k;
    if (var_plus(x, k)) {
      emit(X::VarAdd, 0, nodes_[static_cast<std::size_t>(x.a)].var, k);
      return;
    }
    const Node& left = nodes_[x.a];
    const Node& right = nodes_[x.b];
    const unsigned op = binary_index(Op(x.op));
    if (right.operand() && (left.kind == Node::Arg || left.kind == Node::Var)) return first_operand(left, right, op);
    value(x.a, false);
    if (right.operand()) {
      emit(X(kFirstBinary + op * kOperandForms + operand_form(right)), static_cast<std::uint8_t>(right.var), right.var,
           right.k);
      return;
    }
    emit(X::Save);
    note_saved(1);
    value(x.b, false);
    emit(X(kFirstBinary + op * kOperandForms + 3));
    note_saved(-1);
  }

  // An operand's form among an operator's codes: a variable, an argument, a number.
  static unsigned operand_form(const Node& x) { return x.kind == Node::Var ? 0 : x.kind == Node::Arg ? 1 : 2; }

  // Operator 'op' on an argument or a variable and an operand, in one (X::ArgAddVar).
  void first_operand(const Node& left, const Node& right, unsigned op) {
    const auto code = X(kFirstOperands + op * kFirstForms + (left.kind == Node::Arg ? 0 : 3) + operand_form(right));
    const std::int32_t k = right.kind == Node::Lit ? right.k : right.var;
    if (left.kind == Node::Arg) return emit(code, static_cast<std::uint8_t>(left.var), right.var, k);
    emit(code, static_cast<std::uint8_t>(right.var), left.var, k);
  }

  // Values 'args' put at places of their own, past those of the builtins
  // whose arguments are still being put: the first of them. An argument
  // that is another builtin's result is taken as it is, so it is put last
  // and only one is (one run on numbers is a number the micro-code makes).
  unsigned put_args(const int* args, unsigned count) {
    const unsigned base = places_;
    places_ += count;
    mostPlaces_ = std::max(mostPlaces_, places_);
    int result = -1;
    for (unsigned k = 0; k < count; ++k) {
      const Node& x = nodes_[static_cast<std::size_t>(args[k])];
      if (x.kind != Node::Pure || number_made(x)) continue;
      if (result >= 0) fails_ = true;
      result = static_cast<int>(k);
    }
    for (unsigned k = 0; k < count; ++k)
      if (static_cast<int>(k) != result) put_arg(args[k], base + k);
    if (result >= 0)
      taken_result(nodes_[static_cast<std::size_t>(args[result])], base + static_cast<unsigned>(result));
    return base;
  }

  // Builtin x's result, taken as it is, put at 'place'.
  void taken_result(const Node& x, unsigned place) {
    pure(x, kPureResult);
    emit(X::ResultRoom, 0, static_cast<std::uint16_t>(x.itemsBelow + 1), static_cast<std::int32_t>(x.charsBelow));
    emit(X::ArgResult, static_cast<std::uint8_t>(place));
  }

  // Value n put at 'place' as a builtin's argument: a value as it stands
  // read where it lies, a number the expression makes as its push gives it.
  void put_arg(int n, unsigned place) {
    const Node& x = nodes_[static_cast<std::size_t>(n)];
    const auto at = static_cast<std::uint8_t>(place);
    switch (x.kind) {
      case Node::Var: return emit(X::ArgVar, at, x.var);
      case Node::Arg: return emit(X::ArgArg, at, x.var, static_cast<std::int32_t>(chars_));
      case Node::Lit:
        if (x.text) return emit(X::ArgText, at, 0, literal_text(x.text));
        return emit(X::ArgLit, at, 0, x.k);
      case Node::Elem: value(x.a, false); return emit(X::ArgElem, at, x.op);
      default: break;
    }
    value(n, false);
    const unsigned kind = end_kind(x);
    emit(kind == 1 ? X::ArgTruth : kind == 2 ? X::ArgQuotient : X::ArgNumber, at);
  }

  // The literal text at code offset 'at' copied into the program's texts:
  // its offset there.
  std::int32_t literal_text(std::uint32_t at) {
    const auto offset = static_cast<std::int32_t>(texts_.size());
    for (const std::uint8_t* p = code_ + at;; p += 2) {
      const auto c = static_cast<char16_t>(p[0] | (p[1] << 8));
      texts_.push_back(c);
      if (!c) return offset;
    }
  }

  // streq or strneq of two texts read where they lie.
  void text_eq(const Node& x) {
    if (held_eq(x)) return;
    const int sides[] = {x.a, x.b};
    const unsigned base = put_args(sides, 2);
    emit(X::TextEq, static_cast<std::uint8_t>(base));
    if (Op(x.op) == Op::StrNeq) emit(X::Not);
    places_ = base;
  }

  // streq or strneq of two variables or elements compared as they lie (see
  // X::TextEqVars); false for other sides.
  bool held_eq(const Node& x) {
    const Node* a = &nodes_[static_cast<std::size_t>(x.a)];
    const Node* b = &nodes_[static_cast<std::size_t>(x.b)];
    const bool negate = Op(x.op) == Op::StrNeq;
    if (a->kind == Node::Var && b->kind == Node::Var) {
      emit(X::TextEqVars, negate, a->var, b->var);
      return true;
    }
    if (a->kind == Node::Var) std::swap(a, b);  // equality goes either way
    if (a->kind != Node::Elem || (b->kind != Node::Var && b->kind != Node::Elem)) return false;
    value(a->a, false);
    if (b->kind == Node::Var) {
      emit(X::TextEqElemVar, a->op, b->var, negate);
      return true;
    }
    save();
    value(b->a, false);
    emit(X::TextEqElems, a->op, b->op, negate);
    note_saved(-1);
    return true;
  }

  // The literal as a text at its code offset, or as the writing of its number.
  void text_is(const Node& x) {
    const Node& held = nodes_[static_cast<std::size_t>(x.a)];
    const Node& lit = nodes_[static_cast<std::size_t>(x.b)];
    const std::uint8_t form = lit.text ? kTextAt : kTextOfNumber;
    const std::int32_t k = lit.text ? static_cast<std::int32_t>(lit.text) : lit.k;
    if (held.kind == Node::Var) emit(X::VarTextIs, form, held.var, k);
    else emit(X::ArgTextIs, static_cast<std::uint8_t>(held.var), form, k);
    if (Op(x.op) == Op::StrNeq) emit(X::Not);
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

  const std::uint8_t* code_;
  const std::vector<Node>& nodes_;
  const std::uint16_t below_;
  const std::uint32_t chars_;  // the step's room, a call's argument counted as a number's
  std::vector<char16_t>& texts_;
  std::vector<ExprOp>& ops_;
  int saved_ = 0, mostSaved_ = 0;
  unsigned places_ = 0, mostPlaces_ = 0;
  bool fails_ = false;
  const bool numeric_;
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
X end_for(X numberEnd, const Node& n) { return X(static_cast<unsigned>(numberEnd) + end_kind(n)); }

// Where control goes on past the taker, and a test's jump.
struct Goes {
  std::uint32_t next = 0, jump = 0;
};

Goes goes(const std::uint8_t* code, const std::vector<std::uint32_t>& starts, const Parse& p, const Use& u) {
  const std::uint32_t taker = starts[p.end];
  switch (u.taker) {
    case Taker::Push: return {starts[u.after], 0};
    case Taker::Return: return {taker + 1, 0};
    case Taker::Call: {
      const bool near = kOriginal[code[taker]] == Op::NearCall;
      std::uint32_t to = near ? static_cast<std::uint32_t>(taker + 2 + kx::ReadI16(code + taker + 2))
                              : kx::ReadU32(code + taker + 2);
      // A callee's line mark, which the loader made a Skip, is passed at once.
      if (Step(code[to]) == Step::Skip) to = kx::ReadU32(code + to + 1);
      return {taker + (near ? 4u : 6u), to};
    }
    case Taker::Test:
      // The jump is JumpIfFalse's (JumpIfTrue's after jtrue).
      if (kOriginal[code[taker]] == Op::JTrue) return {truth_goes(code, taker, false), truth_goes(code, taker, true)};
      return {truth_goes(code, taker, true), truth_goes(code, taker, false)};
    default: return {go_on(code, starts[u.after]), 0};
  }
}

// Argument k's place below its frame's link.
std::uint16_t arg_place(std::uint32_t k) { return static_cast<std::uint16_t>(k + 2); }

// The push of a call's value, root r.
void put(Writer& w, const Parse& p, int r) {
  const Node& x = p.nodes[static_cast<std::size_t>(r)];
  switch (x.kind) {
    case Node::Var: w.emit(X::PutVar, 0, x.var); return;
    case Node::Arg: w.emit(X::PutArg, static_cast<std::uint8_t>(x.var), arg_place(x.var)); return;
    case Node::Lit: w.emit(X::PutLit, static_cast<std::uint8_t>(value_len(x.k)), 0, x.k); return;
    case Node::Elem: w.value(x.a, false); w.emit(X::PutElem, x.op); return;
    default: break;
  }
  // An argument or a variable plus or less a literal in one (less the
  // lowest number has no negative).
  const Op op = Op(x.op);
  const Node* right = x.kind == Node::Bin ? &p.nodes[static_cast<std::size_t>(x.b)] : nullptr;
  if ((op == Op::Add || op == Op::Sub) && right && right->kind == Node::Lit && !(op == Op::Sub && right->k == INT32_MIN)) {
    const Node& left = p.nodes[static_cast<std::size_t>(x.a)];
    const std::int32_t lit = right->k;
    const std::int32_t k = op == Op::Sub ? -lit : lit;
    if (left.kind == Node::Arg) return w.emit(X::PutArgAdd, static_cast<std::uint8_t>(left.var), arg_place(left.var), k);
    if (left.kind == Node::Var) return w.emit(X::PutVarAdd, 0, left.var, k);
  }
  w.value(r, false);
  w.emit(end_for(X::PutNumber, x));
}

// Each run of pushes of arguments one after the other from 'first' on made
// one PutArgs2 to PutArgs6 (longer runs cut into such), its 'small' the
// farthest place among them, the others of the run kept after it as
// PutArgAdds (plus 0 for a copy).
void run_arguments(std::vector<ExprOp>& ops, std::size_t first) {
  const auto passed = [&](std::size_t i) {
    return (X(ops[i].code) == X::PutArg || X(ops[i].code) == X::PutArgAdd) && ops[i].var <= UINT8_MAX;
  };
  constexpr std::size_t kLongest = 6;
  for (std::size_t i = first; i < ops.size(); ++i) {
    std::size_t n = 0;
    std::uint16_t farthest = 0;
    for (; n < kLongest && i + n < ops.size() && passed(i + n); ++n) farthest = std::max(farthest, ops[i + n].var);
    if (n < 2) continue;
    for (std::size_t j = i; j < i + n; ++j) ops[j].code = static_cast<std::uint8_t>(X::PutArgAdd);
    ops[i].code = static_cast<std::uint8_t>(static_cast<unsigned>(X::PutArgs2) + n - 2);
    ops[i].small = static_cast<std::uint8_t>(farthest);
    i += n - 1;
  }
}

// The whole micro-code of an expression step; false when it does not fit
// the values an expression may put aside.
bool write(const std::uint8_t* code, const std::vector<std::uint32_t>& starts, const Parse& p, const Use& u,
           const ProgramShape& shape, std::vector<ExprOp>& ops, bool numeric) {
  Writer w(code, p.nodes, p.below, p.chars, shape.texts, ops, numeric);
  const Node& value = p.nodes[u.value];
  const Goes g = goes(code, starts, p, u);
  // A builtin's result pushed or stored as it is, a text or a number.
  const bool result = value.kind == Node::Pure && !w.number_made(value) && (u.taker == Taker::Push || u.taker == Taker::Store);
  // A call takes two more items than its values.
  const std::size_t items = u.taker == Taker::Call ? std::max<std::size_t>(p.items, p.roots.size() + 2) : p.items;
  const std::uint8_t kind = u.taker == Taker::Call ? kRoomCall : result ? kRoomResult : 0;
  w.emit(X::Room, kind, static_cast<std::uint16_t>(items), static_cast<std::int32_t>(p.chars));
  if (p.below) w.emit(X::Drop, static_cast<std::uint8_t>(p.below));
  std::uint16_t stored = 0;
  std::uint8_t array = 0;
  const std::uint32_t taker = starts[p.end];
  if (u.taker == Taker::Store || u.taker == Taker::Copy)
    stored = kOriginal[code[taker]] == Op::AssW ? kx::ReadU16(code + taker + 1) : code[taker + 1];
  if (result) {
    w.pure(value, kPureResult, true);
    w.emit(u.taker == Taker::Push ? X::PushResult : X::StoreResult);
    w.emit(X::To, 0, stored, static_cast<std::int32_t>(g.next));
    return w.fits();
  }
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
    case Taker::Call: {
      const std::size_t first = ops.size();
      for (int r : p.roots) put(w, p, r);
      run_arguments(ops, first);
      w.emit(X::Call, code[taker + 1], 0, static_cast<std::int32_t>(g.jump));
      break;
    }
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
  // The callee's entry test, written once the code is final.
  if (u.taker == Taker::Call)
    for (unsigned k = 0; k < kEntryOps; ++k) w.emit(X::To);
  return w.fits();
}

// write, with builtins on numbers run by their numeric forms where the
// values they put aside fit, else as they are.
bool write_step(const std::uint8_t* code, const std::vector<std::uint32_t>& starts, const Parse& p, const Use& u,
                const ProgramShape& shape, std::vector<ExprOp>& ops) {
  const std::size_t opsBefore = ops.size(), textsBefore = shape.texts.size();
  if (write(code, starts, p, u, shape, ops, true)) return true;
  ops.resize(opsBefore);
  shape.texts.resize(textsBefore);
  return write(code, starts, p, u, shape, ops, false);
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
  std::vector<char16_t> texts;
  if (!write_step(code, starts, p, u, ProgramShape{shape.varLengths, shape.arrays, texts}, ops)) return {};
  return {first, u.after - i};
}

void read_expression(const std::uint8_t* code, const std::vector<std::uint32_t>& starts, std::size_t i,
                     const ProgramShape& shape, std::vector<ExprOp>& ops) {
  Parse p = parse(code, starts, i, shape);
  Use u;
  use_of(code, starts, p, u);
  write_step(code, starts, p, u, shape, ops);
}

bool split_first_operand(const ExprOp& e, ExprOp& load, ExprOp& binary) {
  const unsigned c = e.code;
  if (c < kFirstOperands || c >= kFirstOperands + kBinaryOps * kFirstForms) return false;
  const unsigned op = (c - kFirstOperands) / kFirstForms, form = (c - kFirstOperands) % kFirstForms;
  const bool arg = form < 3;
  const unsigned second = form % 3;  // a variable, an argument, k
  load = arg ? expr_op(X::LoadArg, e.small) : expr_op(X::LoadVar, 0, e.var);
  const auto code = X(kFirstBinary + op * kOperandForms + second);
  // As Writer::binary writes the operand forms.
  if (second == 0) {
    const auto v = arg ? e.var : static_cast<std::uint16_t>(e.k);
    binary = expr_op(code, static_cast<std::uint8_t>(v), v);
  } else if (second == 1) {
    const auto a = arg ? static_cast<std::uint8_t>(e.k) : e.small;
    binary = expr_op(code, a, a);
  } else {
    binary = expr_op(code, 0, 0, e.k);
  }
  return true;
}

}  // namespace quick
