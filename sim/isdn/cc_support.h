// What every exported ISDN function starts with: the board locked, the line
// device, call or board device looked up, and a failure kept as the line's
// cause value for cc_CauseValue.
#pragma once
#include <cstring>
#include <string>

#include "gc/gc_export.h"
#include "isdn/isdn_line.h"

namespace simboard {

// Simulated milliseconds between a request and the network's answer.
constexpr int64_t kIsdnAnswerMs = 20;

inline int IsdnResult(IsdnLine& l, int error) {
  if (error == 0) return 0;
  l.cause = error;
  return -1;
}

// f(IsdnLine&, Access&) gives 0 or a library error.
template <class F>
int OnIsdnLine(long linedev, F f) {
  Access a;
  IsdnLine* l = IsdnLineOf(linedev);
  return l ? IsdnResult(*l, f(*l, a)) : -1;
}

template <class F>
int OnIsdnCall(long crn, F f) {
  Access a;
  IsdnLine* l = IsdnCallOf(crn);
  return l ? IsdnResult(*l, f(*l, a)) : -1;
}

inline int CopyOut(const std::string& text, char* out) {
  if (!out) return CC_ERR_BADPARM;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

// The line model's answer (0, -1 for a refusal, or a GlobalCall library
// error) as this library's error.
inline int IsdnError(int result) {
  switch (result) {
    case 0: return 0;
    case gclib::kErrBadParm:
    case gclib::kErrUnsupported: return CC_ERR_BADPARM;
    case gclib::kErrNoInfo: return CC_ERR_NOINFO;
    case gclib::kErrBadCrn: return CC_ERR_BADCRN;
    default: return CC_ERR_BADSTATE;
  }
}

}  // namespace simboard
