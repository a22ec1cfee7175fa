// The recording fake behind the generated vendor libraries of the tests:
// every fake function records its call and answers as the test asked.
#pragma once
#include <cstdint>
#include <type_traits>

namespace vfake {

// One argument as recorded: its bits and whether it is signed or an address.
struct Arg {
  uint64_t bits;
  char kind;  // 'i' signed, 'u' unsigned, 'p' address
};

template <class T>
Arg Raw(const T& v) {
  if constexpr (std::is_pointer_v<T>)
    return {reinterpret_cast<uintptr_t>(v), 'p'};
  else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
    return {static_cast<uint64_t>(static_cast<int64_t>(v)), std::is_signed_v<T> ? 'i' : 'u'};
  else
    return {reinterpret_cast<uintptr_t>(&v), 'p'};
}

}  // namespace vfake

extern "C" {
// Records the call, runs the member's action, sets its last error, throws when
// asked and returns the member's result bits.
int64_t vfake_call(const char* name, const vfake::Arg* args, int count);

// Called with the member's arguments (addresses and values as bits).
typedef void (*VFAKE_ACTION)(const uint64_t* args, int count);

// Back to the start: no calls, every member answers 0.
void vfake_reset();
void vfake_set_result(const char* name, int64_t result);
// The last error the member sets before it returns or throws.
void vfake_set_last_error(const char* name, uint32_t error);
void vfake_set_throw(const char* name, int throws);
void vfake_set_action(const char* name, VFAKE_ACTION action);
// One "name(arg, ...)" line per call since the reset; valid until the next call.
const char* vfake_calls();
// Calls are recorded (the default) or only answered.
void vfake_set_recording(int on);
}

namespace vfake {

template <class R>
R Call(const char* name, const Arg* args, int count) {
  int64_t bits = vfake_call(name, args, count);
  if constexpr (std::is_void_v<R>)
    return;
  else if constexpr (std::is_pointer_v<R>)
    return reinterpret_cast<R>(static_cast<uintptr_t>(bits));
  else
    return static_cast<R>(bits);
}

}  // namespace vfake
