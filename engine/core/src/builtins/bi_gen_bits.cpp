// 32-bit bit builtins; shift counts are taken modulo 32. They only compute
// (PureArgs).
#include <cstdint>

#include "bi_args.h"
#include "bi_modules.h"

namespace {

std::uint32_t u(int k) { return static_cast<std::uint32_t>(bi_int(k, 0)); }
void ret(std::uint32_t v) { bi_ret_int(static_cast<std::int32_t>(v)); }
unsigned shift() { return u(1) & 31u; }

void bi_not() { ret(~u(0)); }
void bi_and() { ret(u(0) & u(1)); }
void bi_or() { ret(u(0) | u(1)); }
void bi_xor() { ret(u(0) ^ u(1)); }
void bi_shr() { bi_ret_int(bi_int(0, 0) >> shift()); }
void bi_shl() { ret(u(0) << shift()); }
void bi_get() { ret((u(0) >> shift()) & 1u); }

}  // namespace

void register_bit_builtins() {
  bi_register({
      {Builtin::bit_not, bi_not, kAnyArgs}, {Builtin::bit_and, bi_and, kAnyArgs}, {Builtin::bit_or, bi_or, kAnyArgs},
      {Builtin::bit_xor, bi_xor, kAnyArgs}, {Builtin::bit_shr, bi_shr, kAnyArgs}, {Builtin::bit_shl, bi_shl, kAnyArgs},
      {Builtin::bit_get, bi_get, kAnyArgs},
  });
}
