// CStreamHandle: the single handle answers.
#include "velim/errors.h"
#include "velim/streamhandle.h"

// Lets a single handle answer like a list of one: index zero gives the handle itself, without a
// copy.
bool CStreamHandle::GetHandle(long index, CStreamHandle** out) {
  if (index != 0) return ERRSTORE(), Err_(1, "Handle index %ld must be zero", index), false;
  *out = this;
  return true;
}

bool CStreamHandle::GetCount(long* count) {
  *count = 1;
  return true;
}
