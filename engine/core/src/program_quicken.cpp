// The loader's rewriting of verified code into the engine's own codes.
#include "quick_ops.h"

#include "kx/instruction.h"

namespace quick {

namespace {

using S = Step;

// A literal written as its value would be ("0", "7", "123", never "0012"),
// at most nine digits: its value, or -1.
std::int32_t plain_decimal(const std::uint8_t* p, std::size_t chars) {
  // Nine digits give at most 999999999, which fits 32 bits. "0" passes, but "07" does not, as the
  // value 7 would be written back as a different text.
  if (chars == 0 || chars > 9 || (chars > 1 && p[0] == '0' && p[1] == 0)) return -1;
  std::int32_t v = 0;
  for (std::size_t i = 0; i < chars; ++i) {
    // Characters are put together from two bytes, low byte first, as the text may lie at an odd
    // address.
    unsigned c = p[2 * i] | (p[2 * i + 1] << 8);
    if (c < u'0' || c > u'9') return -1;
    v = v * 10 + static_cast<std::int32_t>(c - u'0');
  }
  return v;
}

void quicken_push(std::uint8_t* in, std::size_t length) {
  // A push is a code byte, two bytes per character and two more at the end: "123" takes 9 bytes,
  // and (9 - 3) / 2 gives 3.
  std::size_t chars = (length - 3) / 2;
  std::int32_t v = plain_decimal(in + 1, chars);
  if (v < 0) return;
  if (chars == 1) {
    in[0] = code_of(S::PushDigit);
    in[1] = static_cast<std::uint8_t>(v);
    return;
  }
  // Code, value and length take 7 bytes, just what the shortest case, two digits, offers (3 + 2 *
  // 2). The length must be kept because the text that told it is overwritten; a single digit's is
  // always 5.
  in[0] = code_of(S::PushInt);
  kx::WriteU32(in + 1, static_cast<std::uint32_t>(v));
  kx::WriteU16(in + 5, static_cast<std::uint16_t>(length));
}

bool pops_after(S s) {
  switch (s) {
    case S::Ass: case S::AssW:
    case S::PreInc: case S::PostInc: case S::PreDec: case S::PostDec:
    case S::PreIncW: case S::PostIncW: case S::PreDecW: case S::PostDecW:
      return true;
    default:
      return false;
  }
}

// The range tests here and in is_arith need the codes from Eq to Le, and from Add to Mul, to be
// adjacent.
bool is_compare(S s) { return s >= S::Eq && s <= S::Le; }
bool is_cond_jump(S s) { return s == S::JTrue || s == S::JFalse; }
bool is_arith(S s) { return s >= S::Add && s <= S::Mul; }
bool is_quick_push(S s) { return s == S::PushDigit || s == S::PushInt; }
bool is_push_var(S s) { return s == S::PushVar || s == S::PushVarW; }
bool is_assign(S s) { return s == S::Ass || s == S::AssW; }

// The code and the starts of its instructions; the last one (endfile) never joins.
struct Walk {
  std::vector<std::uint8_t>& code;
  std::vector<std::uint32_t> starts;
  // Past the end this gives Unused0, which no pattern accepts, so the patterns can look ahead
  // without a bounds test of their own.
  S at(std::size_t k) const { return k < starts.size() ? S(code[starts[k]]) : S::Unused0; }
  // The variable the push or the assignment k names.
  unsigned var_named(std::size_t k) const {
    const std::uint8_t* in = &code[starts[k]];
    bool wide = at(k) == S::PushVarW || at(k) == S::AssW;
    return wide ? kx::ReadU16(in + 1) : in[1];
  }
};

// Whether instruction i starts `a = a op X` whose value is dropped: the
// joined code, or Unused0.
S self_update(const Walk& w, std::size_t i) {
  if (!is_push_var(w.at(i))) return S::Unused0;
  S joined;
  std::size_t j;  // the instruction applying op to a and X
  // For `a = a + 5` the + is at i + 2. For `a = a + b * 2` the * is at i + 3 and the + that
  // changes a at i + 4.
  if (is_quick_push(w.at(i + 1))) joined = S::SelfUpdateLit, j = i + 2;
  else if (is_push_var(w.at(i + 1)) && is_arith(w.at(i + 2))) joined = S::SelfUpdateVar, j = i + 2;
  else if (is_push_var(w.at(i + 1)) && is_quick_push(w.at(i + 2)) && is_arith(w.at(i + 3)))
    joined = S::SelfUpdateVarLit, j = i + 4;
  else return S::Unused0;
  if (!is_arith(w.at(j)) || !is_assign(w.at(j + 1)) || w.at(j + 2) != S::Pop || j + 3 >= w.starts.size())
    return S::Unused0;
  bool wide = w.at(i) == S::PushVarW;
  // The value must go back to the variable it came from, through a push and an assignment of the
  // same width.
  if (wide != (w.at(j + 1) == S::AssW) || w.var_named(i) != w.var_named(j + 1)) return S::Unused0;
  // Each W code is one above its narrow form, as 0xF9 is above 0xF8.
  return S(code_of(joined) + wide);
}

// Joins instruction i with those after it where a joined code exists.
void join(Walk& w, std::size_t i) {
  std::uint8_t& in = w.code[w.starts[i]];
  S s = w.at(i), next = w.at(i + 1);
  bool quickPush = is_quick_push(next);
  bool wide = s == S::PushVarW;
  // The longest pattern is tried first: `a = a + 1` also fits the variable-and-literal arithmetic
  // below, which would leave the assignment and the pop to run separately.
  S update = self_update(w, i);
  if (update != S::Unused0)
    in = code_of(update);
  else if (is_push_var(s) && quickPush && i + 4 < w.starts.size() && is_compare(w.at(i + 2)) &&
           is_cond_jump(w.at(i + 3)))
    in = code_of(wide ? S::VarWTestJump : S::VarTestJump);
  else if (is_push_var(s) && quickPush && i + 3 < w.starts.size() && is_arith(w.at(i + 2)))
    in = code_of(wide ? S::VarWArith : S::VarArith);
  else if (is_arith(s) && i + 3 < w.starts.size() && is_assign(next) && w.at(i + 2) == S::Pop)
    in = code_of(s) + code_of(S::AddStore) - code_of(S::Add);
  else if (is_quick_push(s) && is_arith(next))
    in = code_of(s == S::PushDigit ? S::DigitArith : S::IntArith);
  else if (pops_after(s) && next == S::Pop)
    in = code_of(s) | kThenPopBit;
}

}  // namespace

kx::Op original(Step s) {
  using kx::Op;
  switch (s) {
    case S::PushDigit: case S::PushInt: case S::DigitArith: case S::IntArith: return Op::Push;
    case S::VarTestJump: case S::VarArith: case S::SelfUpdateLit: case S::SelfUpdateVar: case S::SelfUpdateVarLit:
      return Op::PushVar;
    case S::VarWTestJump: case S::VarWArith: case S::SelfUpdateLitW: case S::SelfUpdateVarW:
    case S::SelfUpdateVarLitW:
      return Op::PushVarW;
    case S::AddStore: return Op::Add;
    case S::SubStore: return Op::Sub;
    case S::MulStore: return Op::Mul;
    // What remains is a file code, returned unchanged, or one with the pop bit, which is cleared:
    // AssPop gives Ass.
    default: return Op(code_of(s) & ~kThenPopBit);
  }
}

void quicken_code(std::vector<std::uint8_t>& code) {
  std::size_t size = code.size();
  Walk w{code, {}};
  for (std::size_t pos = 0; pos < size;) {
    // The length is taken before quicken_push changes the code byte and the text it is worked out
    // from.
    std::size_t length = kx::InstructionLength(code.data(), size, pos);
    if (length == 0) return;
    w.starts.push_back(static_cast<std::uint32_t>(pos));
    if (S(code[pos]) == S::Push) quicken_push(&code[pos], length);
    pos += length;
  }
  // Going forward matters: join changes only instruction i and looks at those after it, which
  // still have their unjoined codes. Backwards, a + already turned into AddStore would no longer
  // be seen as arithmetic.
  for (std::size_t i = 0; i + 1 < w.starts.size(); ++i) join(w, i);
}

}  // namespace quick
