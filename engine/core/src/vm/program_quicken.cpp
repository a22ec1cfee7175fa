// The loader's rewriting of verified code into the engine's own codes.
#include "quick_ops.h"

#include "kx/instruction.h"

namespace quick {

namespace {

using S = Step;

// A literal written as its value would be ("0", "7", "123", never "0012"),
// at most nine digits: its value, or -1.
std::int32_t plain_decimal(const std::uint8_t* p, std::size_t chars) {
  if (chars == 0 || chars > 9 || (chars > 1 && p[0] == '0' && p[1] == 0)) return -1;
  std::int32_t v = 0;
  for (std::size_t i = 0; i < chars; ++i) {
    unsigned c = p[2 * i] | (p[2 * i + 1] << 8);
    if (c < u'0' || c > u'9') return -1;
    v = v * 10 + static_cast<std::int32_t>(c - u'0');
  }
  return v;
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
  if (is_quick_push(next) && is_compare(after) && is_cond_jump(w.at(i + 3)) && i + 4 < w.starts.size())
    return for_width(w, i, S::VarTestJump);
  if (is_quick_push(next) && is_arith(after)) return for_width(w, i, S::VarArith);
  if (is_push_var(next) && is_arith(after)) return for_width(w, i, S::VarVarArith);
  if (next == S::PushArr) return for_width(w, i, S::VarElement);
  return S::Unused0;
}

// Joins instruction i with those after it where a joined code exists.
void join(Walk& w, std::size_t i) {
  std::uint8_t& in = w.code[w.starts[i]];
  S s = w.at(i), next = w.at(i + 1), after = w.at(i + 2);
  S joined = S::Unused0;
  if (is_push_var(s)) {
    joined = join_var(w, i);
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
  if (joined != S::Unused0) in = code_of(joined);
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

}  // namespace

void quicken_code(std::vector<std::uint8_t>& code, bool keepLineMarks) {
  std::size_t size = code.size();
  Walk w{code, {}};
  for (std::size_t pos = 0; pos < size;) {
    std::size_t length = kx::InstructionLength(code.data(), size, pos);
    if (length == 0) return;
    w.starts.push_back(static_cast<std::uint32_t>(pos));
    if (S(code[pos]) == S::Push) quicken_push(&code[pos], length);
    pos += length;
  }
  for (std::size_t i = 0; i + 1 < w.starts.size(); ++i) join(w, i);
  if (!keepLineMarks) shorten_paths(code, w.starts);
}

}  // namespace quick
