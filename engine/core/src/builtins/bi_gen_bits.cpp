// 32-bit bit builtins; shift counts are taken modulo 32. They only compute
// on numbers (NumericForm).
#include <cstdint>

#include "bi_args.h"
#include "bi_modules.h"

namespace {

using U = std::uint32_t;
using I = std::int32_t;

I ret(U v) { return static_cast<I>(v); }
unsigned shift(I b) { return static_cast<U>(b) & 31u; }

I bit_not(I a, I) { return ret(~static_cast<U>(a)); }
I bit_and(I a, I b) { return ret(static_cast<U>(a) & static_cast<U>(b)); }
I bit_or(I a, I b) { return ret(static_cast<U>(a) | static_cast<U>(b)); }
I bit_xor(I a, I b) { return ret(static_cast<U>(a) ^ static_cast<U>(b)); }
I bit_shr(I a, I b) { return a >> shift(b); }
I bit_shl(I a, I b) { return ret(static_cast<U>(a) << shift(b)); }
I bit_get(I a, I b) { return ret((static_cast<U>(a) >> shift(b)) & 1u); }

}  // namespace

void register_bit_builtins() {
  bi_register({
      numeric_builtin<bit_not>(Builtin::bit_not), numeric_builtin<bit_and>(Builtin::bit_and),
      numeric_builtin<bit_or>(Builtin::bit_or), numeric_builtin<bit_xor>(Builtin::bit_xor),
      numeric_builtin<bit_shr>(Builtin::bit_shr), numeric_builtin<bit_shl>(Builtin::bit_shl),
      numeric_builtin<bit_get>(Builtin::bit_get),
  });
}
