// Device-level profile readers: the device's entry, an element of one of its
// lists, its technology's entry and an element of a technology list.
#include "dev_internal.h"
#include "velim/profile.h"

namespace {
// Refuses a value that does not fit a non-zero buffer, terminator included.
bool FitsOrReport(CDev& dev, int code, REGID id, int size, int needed) {
  // A size of 0 only asks for the needed length and passes. With a size of 256, a value of 255
  // characters needs 256 and passes, while one of 256 characters needs 257 and is refused.
  if (size == 0 || needed <= size) return true;
  DEVSTORE();
  return dev.Err(code, "The value for %s in the Velim Profile is too large. Less than %d bytes "
                       "are expected.", StripPrefix(RegIdToStr(id)), size);
}

// Moves p from the device's entry to the list and on to element n, counted from 0. Each move
// builds on the one before, so the order matters, and the first failure stops the walk.
bool CdDevSub(CTechProfile& p, TECHTYPE tech, int index, REGID list, int n) {
  return p.CdDev(tech, index) && p.CdDown(list) && p.CdDown(ProfileNumber(n));
}

// The same walk from the technology's entry, which needs no device index.
bool CdTechSub(CTechProfile& p, TECHTYPE tech, REGID list, int n) {
  return p.CdTech(tech) && p.CdDown(list) && p.CdDown(ProfileNumber(n));
}
}  // namespace

// Each read uses a new CTechProfile, so no position is left over from an earlier one.
bool CDev::GetDevInt(REGID id, int* value) {
  CTechProfile p;
  return p.GetDevInt(GetTechType(), m_iTechIndex, id, value);
}

bool CDev::GetDevBool(REGID id, bool* value) {
  CTechProfile p;
  return p.GetDevBool(GetTechType(), m_iTechIndex, id, value);
}

bool CDev::GetDevStr(REGID id, char* buffer, int size, int* needed) {
  CTechProfile p;
  // Codes 90 to 93 tell which string reader refused the value: device, device list, technology or
  // technology list.
  return p.GetDevStr(GetTechType(), m_iTechIndex, id, buffer, size, needed) &&
         FitsOrReport(*this, 90, id, size, *needed);
}

bool CDev::GetDevSubInt(REGID list, int n, REGID id, int* value) {
  CTechProfile p;
  // By now p stands on the list element, so id is looked up there.
  return CdDevSub(p, GetTechType(), m_iTechIndex, list, n) && p.GetInt(id, value);
}

bool CDev::GetDevSubBool(REGID list, int n, REGID id, bool* value) {
  CTechProfile p;
  return CdDevSub(p, GetTechType(), m_iTechIndex, list, n) && p.GetBool(id, value);
}

bool CDev::GetDevSubStr(REGID list, int n, REGID id, char* buffer, int size, int* needed) {
  CTechProfile p;
  return CdDevSub(p, GetTechType(), m_iTechIndex, list, n) &&
         p.GetStr(id, buffer, size, needed) && FitsOrReport(*this, 91, id, size, *needed);
}

bool CDev::GetTechInt(REGID id, int* value) {
  CTechProfile p;
  return p.GetTechInt(GetTechType(), id, value);
}

bool CDev::GetTechBool(REGID id, bool* value) {
  CTechProfile p;
  return p.GetTechBool(GetTechType(), id, value);
}

bool CDev::GetTechStr(REGID id, char* buffer, int size, int* needed) {
  CTechProfile p;
  // The needed length is dereferenced for the size check, so the pointer may not be null even when
  // size is 0.
  return p.GetTechStr(GetTechType(), id, buffer, size, needed) &&
         FitsOrReport(*this, 92, id, size, *needed);
}

bool CDev::GetTechSubInt(REGID list, int n, REGID id, int* value) {
  CTechProfile p;
  return CdTechSub(p, GetTechType(), list, n) && p.GetInt(id, value);
}

bool CDev::GetTechSubBool(REGID list, int n, REGID id, bool* value) {
  CTechProfile p;
  return CdTechSub(p, GetTechType(), list, n) && p.GetBool(id, value);
}

bool CDev::GetTechSubStr(REGID list, int n, REGID id, char* buffer, int size, int* needed) {
  CTechProfile p;
  return CdTechSub(p, GetTechType(), list, n) && p.GetStr(id, buffer, size, needed) &&
         FitsOrReport(*this, 93, id, size, *needed);
}

// The gets take false as a failed look-up and read *exists only after true.
bool CDev::ProfileHasDevId(REGID id, bool* exists) {
  CTechProfile p;
  return p.DevIdExists(GetTechType(), m_iTechIndex, id, exists);
}
