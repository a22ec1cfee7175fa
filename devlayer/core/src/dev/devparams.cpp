// Parameters by REGID: values of the device's own profile entry are answered
// from the profile, everything else is an operation of the technology.
#include "dev_internal.h"

// Entry, work and exit run in that order: DoSetInt is evaluated as an argument of OnOperationExit,
// and only after OnOperationEntry has accepted the call. When entry refuses, exit is skipped,
// which leaves the flags of an operation already in progress untouched.
bool CDev::SetInt(REGID id, const int* indexes, int count, int value, bool* pending) {
  *pending = false;
  return OnOperationEntry() && OnOperationExit(DoSetInt(id, indexes, count, value), pending);
}

// A true return with *pending true means that the outcome comes later through the monitor; with
// *pending false the set has finished.
bool CDev::SetBool(REGID id, const int* indexes, int count, bool value, bool* pending) {
  *pending = false;
  return OnOperationEntry() && OnOperationExit(DoSetBool(id, indexes, count, value), pending);
}

bool CDev::SetStr(REGID id, const int* indexes, int count, const char* value, bool* pending) {
  *pending = false;
  return OnOperationEntry() && OnOperationExit(DoSetStr(id, indexes, count, value), pending);
}

bool CDev::SetBin(REGID id, const int* indexes, int count, const void* data, int length,
                  bool* pending) {
  *pending = false;
  return OnOperationEntry() &&
         OnOperationExit(DoSetBin(id, indexes, count, data, length), pending);
}

// A value found in the profile is returned without OnOperationEntry, so it can be read while
// another operation is in progress, and *pending stays false.
bool CDev::GetInt(REGID id, const int* indexes, int count, int* value, bool* pending) {
  *pending = false;
  bool exists = false;
  // Indexes cannot be passed to the profile reader, so an indexed get goes straight to the
  // technology.
  if (count == 0) {
    if (!ProfileHasDevId(id, &exists)) return false;
    if (exists) return GetDevInt(id, value);
  }
  return OnOperationEntry() && OnOperationExit(DoGetInt(id, indexes, count, value), pending);
}

bool CDev::GetBool(REGID id, const int* indexes, int count, bool* value, bool* pending) {
  *pending = false;
  bool exists = false;
  if (!ProfileHasDevId(id, &exists)) return false;
  if (exists) return GetDevBool(id, value);
  return OnOperationEntry() && OnOperationExit(DoGetBool(id, indexes, count, value), pending);
}

bool CDev::GetStr(REGID id, const int* indexes, int count, char* buffer, int size, int* length,
                  bool* pending) {
  *pending = false;
  bool exists = false;
  if (count == 0) {
    if (!ProfileHasDevId(id, &exists)) return false;
    // On this path length also serves as the needed size, and a value too large for a non-zero
    // size is refused with code 90.
    if (exists) return GetDevStr(id, buffer, size, length);
  }
  return OnOperationEntry() &&
         OnOperationExit(DoGetStr(id, indexes, count, buffer, size, length), pending);
}

// There is no profile look-up for binary values. If the get is pending with its destination
// recorded by SetAsyncResultBin, buffer and length must stay valid until the completion.
bool CDev::GetBin(REGID id, const int* indexes, int count, void* buffer, int size, int* length,
                  bool* pending) {
  *pending = false;
  return OnOperationEntry() &&
         OnOperationExit(DoGetBin(id, indexes, count, buffer, size, length), pending);
}

// Short form for a parameter without indexes; RunAutoOpenStep sets its int values through it.
bool CDev::SetInt(REGID id, int value, bool* pending) {
  return SetInt(id, nullptr, 0, value, pending);
}
bool CDev::SetBool(REGID id, bool value, bool* pending) {
  return SetBool(id, nullptr, 0, value, pending);
}
bool CDev::SetStr(REGID id, const char* value, bool* pending) {
  return SetStr(id, nullptr, 0, value, pending);
}
bool CDev::SetBin(REGID id, const void* data, int length, bool* pending) {
  return SetBin(id, nullptr, 0, data, length, pending);
}
// Passing a count of 0 is what lets the indexed form look in the profile first.
bool CDev::GetInt(REGID id, int* value, bool* pending) {
  return GetInt(id, nullptr, 0, value, pending);
}
bool CDev::GetBool(REGID id, bool* value, bool* pending) {
  return GetBool(id, nullptr, 0, value, pending);
}
bool CDev::GetStr(REGID id, char* buffer, int size, int* length, bool* pending) {
  return GetStr(id, nullptr, 0, buffer, size, length, pending);
}
bool CDev::GetBin(REGID id, void* buffer, int size, int* length, bool* pending) {
  return GetBin(id, nullptr, 0, buffer, size, length, pending);
}

// The false goes into OnOperationExit, which clears both busy flags, so the device can take
// another operation at once. The caller's value is not written.
bool CDev::DoGetInt(REGID id, const int*, int, int*) {
  return DEVSTORE(), Err(16, "RegId not support %s (getint)", RegIdToStr(id));
}
// During auto-open this refusal passes through RunAutoOpenStep to AutoOpenStep, which then ends
// the open as failed.
bool CDev::DoSetInt(REGID id, const int*, int, int) {
  return DEVSTORE(), Err(17, "RegId not support %s (setint)", RegIdToStr(id));
}
bool CDev::DoSetBool(REGID id, const int*, int, bool) {
  return DEVSTORE(), Err(18, "RegId not support %s (setbool)", RegIdToStr(id));
}
bool CDev::DoSetStr(REGID id, const int*, int, const char*) {
  return DEVSTORE(), Err(19, "RegId not support %s (setstr)", RegIdToStr(id));
}
bool CDev::DoSetBin(REGID id, const int*, int, const void*, int) {
  return DEVSTORE(), Err(20, "RegId not support %s (setbin)", RegIdToStr(id));
}
bool CDev::DoGetBool(REGID id, const int*, int, bool*) {
  return DEVSTORE(), Err(21, "RegId not support %s (getbool)", RegIdToStr(id));
}
// Reached only when the profile has not answered the get; neither the buffer nor the length is
// written.
bool CDev::DoGetStr(REGID id, const int*, int, char*, int, int*) {
  return DEVSTORE(), Err(22, "RegId not support %s (getstr)", RegIdToStr(id));
}
bool CDev::DoGetBin(REGID id, const int*, int, void*, int, int*) {
  return DEVSTORE(), Err(23, "RegId not support %s (getbin)", RegIdToStr(id));
}
