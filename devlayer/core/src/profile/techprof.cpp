// CTechProfile: technology and device entries of the profile.
#include "velim/profile.h"

// Moves the object's current directory, which the GetTech and SetTech calls below then work in;
// their && leaves the value untouched when the move fails.
bool CTechProfile::CdTech(TECHTYPE tech) {
  return Cd(REGID_Techs, ProfileNumber(tech));
}

// Four path elements: for technology 3 and index 0 they are REGID_Techs, ProfileNumber(3),
// REGID_Devs, ProfileNumber(0).
bool CTechProfile::CdDev(TECHTYPE tech, int index) {
  return Cd(REGID_Techs, ProfileNumber(tech), REGID_Devs, ProfileNumber(index));
}

// exists is cleared first, so it is false even when the move fails; the return value tells that
// case from an absent id.
bool CTechProfile::TechIdExists(TECHTYPE tech, REGID id, bool* exists) {
  *exists = false;
  return CdTech(tech) && IdExists(id, exists);
}
bool CTechProfile::GetTechInt(TECHTYPE tech, REGID id, int* value) {
  return CdTech(tech) && GetInt(id, value);
}
bool CTechProfile::GetTechBool(TECHTYPE tech, REGID id, bool* value) {
  return CdTech(tech) && GetBool(id, value);
}
// If CdTech fails, neither buffer nor needed is written.
bool CTechProfile::GetTechStr(TECHTYPE tech, REGID id, char* buffer, int size, int* needed) {
  return CdTech(tech) && GetStr(id, buffer, size, needed);
}
bool CTechProfile::SetTechInt(TECHTYPE tech, REGID id, int value) {
  return CdTech(tech) && SetInt(id, value);
}
bool CTechProfile::SetTechBool(TECHTYPE tech, REGID id, bool value) {
  return CdTech(tech) && SetBool(id, value);
}
bool CTechProfile::SetTechStr(TECHTYPE tech, REGID id, char const* const text) {
  return CdTech(tech) && SetStr(id, text);
}

bool CTechProfile::DevIdExists(TECHTYPE tech, int index, REGID id, bool* exists) {
  *exists = false;
  return CdDev(tech, index) && IdExists(id, exists);
}
bool CTechProfile::GetDevInt(TECHTYPE tech, int index, REGID id, int* value) {
  return CdDev(tech, index) && GetInt(id, value);
}
bool CTechProfile::GetDevBool(TECHTYPE tech, int index, REGID id, bool* value) {
  return CdDev(tech, index) && GetBool(id, value);
}
bool CTechProfile::GetDevStr(TECHTYPE tech, int index, REGID id, char* buffer, int size,
                             int* needed) {
  return CdDev(tech, index) && GetStr(id, buffer, size, needed);
}
bool CTechProfile::SetDevInt(TECHTYPE tech, int index, REGID id, int value) {
  return CdDev(tech, index) && SetInt(id, value);
}
bool CTechProfile::SetDevBool(TECHTYPE tech, int index, REGID id, bool value) {
  return CdDev(tech, index) && SetBool(id, value);
}
bool CTechProfile::SetDevStr(TECHTYPE tech, int index, REGID id, char const* const text) {
  return CdDev(tech, index) && SetStr(id, text);
}

// Element n of the device's auto-open list, then the count raised to n + 1;
// a failing step leaves the count as it was.
template <typename SetValue>
bool CTechProfile::AppendAutoOpen(TECHTYPE tech, int index, REGID id, REGTYPE type,
                                  SetValue setValue) {
  int n = 0;
  // The count is also the next free element number: with 2 stored, the new element is
  // ProfileNumber(2) and the count becomes 3. setValue must run while the new element is the
  // current directory; the two CdUp calls then go back past the list to the device, where the
  // count is kept. As the count is written last, a half-written element is not counted and the
  // next append reuses its number.
  return CdDev(tech, index) && GetInt(REGID_AutoOpenParamCount, &n) &&
         CdDown(REGID_AutoOpenParams) && CdDown(ProfileNumber(n)) &&
         SetInt(REGID_AutoOpenParamRegId, id) && SetInt(REGID_AutoOpenParamDataType, type) &&
         setValue() && CdUp() && CdUp() && SetInt(REGID_AutoOpenParamCount, n + 1);
}

// The REGTYPE and the value's id must be changed together. The lambda writes through this object,
// so the value lands in the element AppendAutoOpen has moved to.
bool CTechProfile::SetDevAutoOpenInt(TECHTYPE tech, int index, REGID id, int value) {
  return AppendAutoOpen(tech, index, id, REGTYPE_Int,
                        [&] { return SetInt(REGID_AutoOpenParamIntValue, value); });
}

bool CTechProfile::SetDevAutoOpenBool(TECHTYPE tech, int index, REGID id, bool value) {
  return AppendAutoOpen(tech, index, id, REGTYPE_Bool,
                        [&] { return SetBool(REGID_AutoOpenParamBoolValue, value); });
}

bool CTechProfile::SetDevAutoOpenStr(TECHTYPE tech, int index, REGID id, char const* const text) {
  return AppendAutoOpen(tech, index, id, REGTYPE_Str,
                        [&] { return SetStr(REGID_AutoOpenParamStrValue, text); });
}

bool CTechProfile::SetDevMulticastGroup(TECHTYPE tech, int index, char const* const name,
                                        char const* const interest) {
  int n = 0;
  // Same order as in AppendAutoOpen, with a list and count of its own: a count of 0 puts name and
  // interest in element 0 and then stores 1. If the count cannot be read, nothing is written.
  return CdDev(tech, index) && GetInt(REGID_MulticastGroupCount, &n) &&
         CdDown(REGID_MulticastGroups) && CdDown(ProfileNumber(n)) &&
         SetStr(REGID_MulticastGroupName, name) && SetStr(REGID_MulticastGroupInterest, interest) &&
         CdUp() && CdUp() && SetInt(REGID_MulticastGroupCount, n + 1);
}
