// Parameters of a device by REGID as a test sets and reads them: an
// operation that completes later is pumped until it has.
#pragma once
#include "../../../core/tests/dev_support.h"
#include "velim/dev.h"

namespace paramtest {

inline bool Done(CDev& d, bool ok, bool) {
  if (ok) devtest::PumpUntil([&] { return !d.InAsyncOperation(); }, 5000);
  return ok;
}
inline bool SetStr(CDev& d, REGID id, const char* value) {
  bool pending = false;
  return Done(d, d.SetStr(id, value, &pending), pending);
}
inline bool SetStrAt(CDev& d, REGID id, int index, const char* value) {
  bool pending = false;
  const int indexes[] = {index};
  return Done(d, d.SetStr(id, indexes, 1, value, &pending), pending);
}
inline bool GetStr(CDev& d, REGID id, char* buffer, int size, int* length) {
  bool pending = false;
  return Done(d, d.GetStr(id, buffer, size, length, &pending), pending);
}
inline bool SetInt(CDev& d, REGID id, int value) {
  bool pending = false;
  return Done(d, d.SetInt(id, value, &pending), pending);
}
inline bool GetInt(CDev& d, REGID id, int* value) {
  bool pending = false;
  return Done(d, d.GetInt(id, value, &pending), pending);
}

}  // namespace paramtest
