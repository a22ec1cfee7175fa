// Single profile values at the root or in a numbered root list, each read
// through a temporary CProfile. Reports belong to the layer's global module.
#include "velim/enum_names.h"
#include "velim/errors.h"
#include "velim/profile.h"

namespace {

// needed counts the terminator; a value that only just fits is refused, as
// callers size their buffers with one byte to spare.
bool CheckFits(int code, REGID id, int size, int needed) {
  if (needed < size) return true;
  ErrStore("orvelglobal", __LINE__);
  Err_(code, "The value for %s in the Velim Profile is too large. Less than %d bytes are expected.",
       StripPrefix(RegIdToStr(id)), size);
  return false;
}

}  // namespace

bool GetProfileRootInt(REGID id, int* value) {
  CProfile p;
  return p.CdRoot() && p.GetInt(id, value);
}

bool GetProfileRootStr(REGID id, char* buffer, int size, int* needed) {
  CProfile p;
  return p.CdRoot() && p.GetStr(id, buffer, size, needed) && CheckFits(3, id, size, *needed);
}

bool GetProfileListInt(REGID list, int n, REGID id, int* value) {
  CProfile p;
  return p.Cd(list, ProfileNumber(n)) && p.GetInt(id, value);
}

bool GetProfileListBool(REGID list, int n, REGID id, bool* value) {
  CProfile p;
  return p.Cd(list, ProfileNumber(n)) && p.GetBool(id, value);
}

bool GetProfileListStr(REGID list, int n, REGID id, char* buffer, int size, int* needed) {
  CProfile p;
  return p.Cd(list, ProfileNumber(n)) && p.GetStr(id, buffer, size, needed) &&
         CheckFits(4, id, size, *needed);
}
