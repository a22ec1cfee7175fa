// The engine's own builtins that only compute on numbers (NumericForm):
// their forms, and the one list that registers them and lets the loop run
// as one call each form in place (no call through the table) while the
// table still holds it. A plug-in's form goes through the table.
#pragma once
#include <cstdint>

namespace numeric_forms {

using U = std::uint32_t;
using I = std::int32_t;

// 32-bit bit operations; shift counts are taken modulo 32.
inline I ret(U v) { return static_cast<I>(v); }
inline unsigned shift(I b) { return static_cast<U>(b) & 31u; }

inline I bit_not(I a, I) { return ret(~static_cast<U>(a)); }
inline I bit_and(I a, I b) { return ret(static_cast<U>(a) & static_cast<U>(b)); }
inline I bit_or(I a, I b) { return ret(static_cast<U>(a) | static_cast<U>(b)); }
inline I bit_xor(I a, I b) { return ret(static_cast<U>(a) ^ static_cast<U>(b)); }
inline I bit_shr(I a, I b) { return a >> shift(b); }
inline I bit_shl(I a, I b) { return ret(static_cast<U>(a) << shift(b)); }
inline I bit_get(I a, I b) { return ret((static_cast<U>(a) >> shift(b)) & 1u); }

}  // namespace numeric_forms

// X(name): builtin Builtin::name, its form numeric_forms::name.
#define QEL_OWN_NUMERIC_FORMS(X) X(bit_not) X(bit_and) X(bit_or) X(bit_xor) X(bit_shr) X(bit_shl) X(bit_get)
