// Device entries of the profile by technology or by resource.
#include "devmgr_internal.h"
#include "velim/profile.h"

// Reads the profile by technology index with a CTechProfile of its own and without initialising
// the manager, as do the other functions here that take a technology.
bool CDevMgr::GetDevIntTech(TECHTYPE tech, int index, REGID id, int* value) {
  *value = 0;
  CTechProfile p;
  return p.GetDevInt(tech, index, id, value);
}

bool CDevMgr::GetDevBoolTech(TECHTYPE tech, int index, REGID id, bool* value) {
  *value = false;
  CTechProfile p;
  return p.GetDevBool(tech, index, id, value);
}

// Nothing is preset here: buffer and *needed are left to the profile, so look at them only after
// success.
bool CDevMgr::GetDevStrTech(TECHTYPE tech, int index, REGID id, char* buffer, int size,
                            int* needed) {
  CTechProfile p;
  return p.GetDevStr(tech, index, id, buffer, size, needed);
}

bool CDevMgr::IdExistsTech(TECHTYPE tech, int index, REGID id, bool* exists) {
  CTechProfile p;
  return p.DevIdExists(tech, index, id, exists);
}

bool CDevMgr::SetDevIntTech(TECHTYPE tech, int index, REGID id, int value) {
  CTechProfile p;
  return p.SetDevInt(tech, index, id, value);
}

// Translates the resource to its technology and index, then reads as GetDevIntTech does. ResToTech
// initialises the manager if needed and reports an unknown resource; *value is then 0.
bool CDevMgr::GetDevIntRes(RESTYPE res, int resIndex, REGID id, int* value) {
  *value = 0;
  TECHTYPE tech;
  int index;
  return ResToTech(res, resIndex, &tech, &index) && GetDevIntTech(tech, index, id, value);
}

bool CDevMgr::GetDevBoolRes(RESTYPE res, int resIndex, REGID id, bool* value) {
  *value = false;
  TECHTYPE tech;
  int index;
  return ResToTech(res, resIndex, &tech, &index) && GetDevBoolTech(tech, index, id, value);
}

// When the translation fails, neither buffer nor *needed is written.
bool CDevMgr::GetDevStrRes(RESTYPE res, int resIndex, REGID id, char* buffer, int size,
                           int* needed) {
  TECHTYPE tech;
  int index;
  return ResToTech(res, resIndex, &tech, &index) &&
         GetDevStrTech(tech, index, id, buffer, size, needed);
}

// A false return means that the question could not be answered; a missing entry is a successful
// call with *exists false.
bool CDevMgr::DevResIdExists(RESTYPE res, int resIndex, REGID id, bool* exists) {
  *exists = false;
  TECHTYPE tech;
  int index;
  return ResToTech(res, resIndex, &tech, &index) && IdExistsTech(tech, index, id, exists);
}
