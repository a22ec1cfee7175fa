// The loader's calls: micro-code for plain calls, and after every call's
// To the test its callee starts with (expr_ops.h), so that the call runner
// finds both beside the call.
#include <cstdint>
#include <vector>

#include "expr_ops.h"
#include "kx/instruction.h"
#include "program_expr.h"
#include "quick_ops.h"

namespace quick {

namespace {

using S = Step;

// Where control goes on at 'to' (an entry test's way): the step's kind.
void write_way(const std::uint8_t* code, std::uint32_t to, ExprOp& way) {
  way.k = static_cast<std::int32_t>(to);
  const S s = S(code[to]);
  if (s == S::RetArg) {
    way.var = kEndRetArg;
    way.small = code[to + 1];
  } else if (s == S::Ret || s == S::EndF) {
    way.var = kEndRet;
  }
}

// The entry test after the Call at 'call' (see kEntryOps).
void write_entry_test(const LoadedProgram& p, ExprOp* call) {
  const std::uint8_t* code = p.code.data();
  ExprOp* test = call + 2;
  if (S(code[call[1].k]) == S::Pop) test[0].var = kEntryThenPop;
  const auto entry = static_cast<std::uint32_t>(call->k);
  const S first = S(code[entry]);
  if ((first != S::ArgTestJump && first != S::ArgArgTestJump) || p.joinedAt[entry] == 0) return;
  const JoinedStep& r = p.joined[p.joinedAt[entry]];
  test[0].small = static_cast<std::uint8_t>(r.var2);
  if (first == S::ArgTestJump) {
    test[0].var |= kEntryRange;
    test[0].k = r.k;
    test[1].k = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.high) - static_cast<std::uint32_t>(r.k));
  } else {
    test[0].var |= static_cast<std::uint16_t>(kEntryCompare | (r.op << 8));
    test[1].small = static_cast<std::uint8_t>(r.var);
  }
  // The joined step jumps when its test's truth is op2.
  write_way(code, r.op2 ? r.jump : r.next, test[2]);
  write_way(code, r.op2 ? r.next : r.jump, test[3]);
}

}  // namespace

void write_calls(LoadedProgram& p, const std::vector<std::uint32_t>& starts) {
  const std::uint8_t* code = p.code.data();
  for (std::uint32_t at : starts) {
    const S s = S(code[at]);
    if ((s != S::FarCall && s != S::NearCall) || p.exprOps.size() > UINT16_MAX) continue;
    const bool near = s == S::NearCall;
    std::uint32_t entry = near ? static_cast<std::uint32_t>(at + 2 + kx::ReadI16(code + at + 2)) : kx::ReadU32(code + at + 2);
    // A callee's line mark, which the loader made a Skip, is passed at once.
    if (S(code[entry]) == S::Skip) entry = kx::ReadU32(code + entry + 1);
    p.joinedAt[at] = static_cast<std::uint16_t>(p.exprOps.size());
    p.exprOps.push_back(expr_op(X::Room, kRoomCall, 2));
    p.exprOps.push_back(expr_op(X::Call, code[at + 1], 0, static_cast<std::int32_t>(entry)));
    p.exprOps.push_back(expr_op(X::To, 0, 0, static_cast<std::int32_t>(at + (near ? 4 : 6))));
    for (unsigned k = 0; k < kEntryOps; ++k) p.exprOps.push_back(expr_op(X::To));
  }
  for (std::uint32_t at : starts) {
    const S s = S(code[at]);
    if (!is_expression(s) && s != S::FarCall && s != S::NearCall) continue;
    if (p.joinedAt[at] == 0 || p.exprOps[p.joinedAt[at]].small != kRoomCall) continue;
    ExprOp* op = &p.exprOps[p.joinedAt[at]];
    while (X(op->code) != X::Call) ++op;
    write_entry_test(p, op);
  }
}

void link_call_entries(LoadedProgram& p) {
  const std::uint8_t* code = p.code.data();
  for (ExprOp& op : p.exprOps) {
    if (X(op.code) != X::Call) continue;
    const auto entry = static_cast<std::uint32_t>(op.k);
    const S s = S(code[entry]);
    if (!is_expression(s) && s != S::FarCall && s != S::NearCall) continue;
    const std::uint16_t first = p.joinedAt[entry];
    if (first != 0 && p.exprOps[first].small != kRoomLoop) op.var = first;
  }
}

}  // namespace quick
