// The loader's rewriting of verified code into the engine's own codes.
#include "quick_ops.h"

#include "kx/instruction.h"
#include "kx/opcodes.h"

namespace quick {

namespace {

using kx::Op;

constexpr unsigned op_code(Op op) { return static_cast<unsigned>(op); }

bool pops_after(unsigned op) {
  switch (static_cast<Op>(op)) {
    case Op::Ass: case Op::AssW:
    case Op::PreInc: case Op::PostInc: case Op::PreDec: case Op::PostDec:
    case Op::PreIncW: case Op::PostIncW: case Op::PreDecW: case Op::PostDecW:
      return true;
    default:
      return false;
  }
}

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
    in[0] = kPushDigit;
    in[1] = static_cast<std::uint8_t>(v);
    return;
  }
  in[0] = kPushInt;
  kx::WriteU32(in + 1, static_cast<std::uint32_t>(v));
  kx::WriteU16(in + 5, static_cast<std::uint16_t>(length));
}

bool is_compare(unsigned op) { return op >= op_code(Op::Eq) && op <= op_code(Op::Le); }
bool is_cond_jump(unsigned op) { return op == op_code(Op::JTrue) || op == op_code(Op::JFalse); }
bool is_arith(unsigned op) { return op >= op_code(Op::Add) && op <= op_code(Op::Mul); }

bool is_quick_push(unsigned op) { return op == kPushDigit || op == kPushInt; }
bool is_push_var(unsigned op) { return op == op_code(Op::PushVar) || op == op_code(Op::PushVarW); }

// The variable a push or an assignment at 'at' names.
unsigned var_named(const std::vector<std::uint8_t>& code, std::uint32_t at) {
  bool wide = code[at] == op_code(Op::PushVarW) || code[at] == op_code(Op::AssW);
  return wide ? kx::ReadU16(&code[at + 1]) : code[at + 1];
}

// Whether instruction i starts `a = a op X` whose value is dropped (see
// kSelfUpdate): the form of X, or -1.
int self_update_form(const std::vector<std::uint8_t>& code, const std::vector<std::uint32_t>& starts, std::size_t i) {
  auto op = [&](std::size_t k) -> unsigned { return k < starts.size() ? code[starts[k]] : 0; };
  if (!is_push_var(op(i))) return -1;
  int form;
  std::size_t j;  // the instruction applying op to a and X
  if (is_quick_push(op(i + 1))) form = 0, j = i + 2;
  else if (is_push_var(op(i + 1)) && is_arith(op(i + 2))) form = 1, j = i + 2;
  else if (is_push_var(op(i + 1)) && is_quick_push(op(i + 2)) && is_arith(op(i + 3))) form = 2, j = i + 4;
  else return -1;
  bool assigns = op(j + 1) == op_code(Op::Ass) || op(j + 1) == op_code(Op::AssW);
  if (!is_arith(op(j)) || !assigns || op(j + 2) != op_code(Op::Pop) || j + 3 >= starts.size()) return -1;
  bool sameWidth = (op(i) == op_code(Op::PushVar)) == (op(j + 1) == op_code(Op::Ass));
  return sameWidth && var_named(code, starts[i]) == var_named(code, starts[j + 1]) ? form : -1;
}

// Joins instruction i with those after it where a joined code exists; the
// starts of instructions are listed, the last one (endfile) never joins.
void join(std::vector<std::uint8_t>& code, const std::vector<std::uint32_t>& starts, std::size_t i) {
  std::uint8_t& op = code[starts[i]];
  unsigned next = code[starts[i + 1]];
  bool quickPush = is_quick_push(next);
  bool pushVar = is_push_var(op);
  bool byte = op == op_code(Op::PushVar);
  int form = self_update_form(code, starts, i);
  if (form >= 0)
    op = static_cast<std::uint8_t>(kSelfUpdate + 2 * form + !byte);
  else if (pushVar && quickPush && i + 4 < starts.size() && is_compare(code[starts[i + 2]]) &&
      is_cond_jump(code[starts[i + 3]]))
    op = byte ? kVarTestJump : kVarWTestJump;
  else if (pushVar && quickPush && i + 3 < starts.size() && is_arith(code[starts[i + 2]]))
    op = byte ? kVarArith : kVarWArith;
  else if (is_arith(op) && i + 3 < starts.size() &&
           (next == op_code(Op::Ass) || next == op_code(Op::AssW)) && code[starts[i + 2]] == op_code(Op::Pop))
    op = static_cast<std::uint8_t>(kArithStore + op);
  else if (is_quick_push(op) && is_arith(next))
    op = op == kPushDigit ? kDigitArith : kIntArith;
  else if (pops_after(op) && next == op_code(Op::Pop))
    op |= kThenPop;
}

}  // namespace

unsigned original(unsigned op) {
  switch (op) {
    case kPushDigit: case kPushInt: case kDigitArith: case kIntArith: return op_code(Op::Push);
    case kVarTestJump: case kVarArith: return op_code(Op::PushVar);
    case kVarWTestJump: case kVarWArith: return op_code(Op::PushVarW);
    case kSelfUpdate: case kSelfUpdate + 2: case kSelfUpdate + 4: return op_code(Op::PushVar);
    case kSelfUpdate + 1: case kSelfUpdate + 3: case kSelfUpdate + 5: return op_code(Op::PushVarW);
    default: return op > kArithStore ? op - kArithStore : op & ~kThenPop;
  }
}

void quicken_code(std::vector<std::uint8_t>& code) {
  std::size_t size = code.size();
  std::vector<std::uint32_t> starts;
  for (std::size_t pos = 0; pos < size;) {
    std::size_t length = kx::InstructionLength(code.data(), size, pos);
    if (length == 0) return;
    starts.push_back(static_cast<std::uint32_t>(pos));
    if (code[pos] == op_code(Op::Push)) quicken_push(&code[pos], length);
    pos += length;
  }
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) join(code, starts, i);
}

}  // namespace quick
