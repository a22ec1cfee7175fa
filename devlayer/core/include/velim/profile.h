// The profile: a tree of typed values (Int, Bool, Str) addressed by paths of
// 32-bit elements, held in one store per process and saved as Profile.bin
// and Profile.str in the directory named by Velim.INI [Profile] Path
// (relative to the Windows directory). Each CProfile has its own current
// directory; values are read and written by REGID relative to it. Reading a
// value that does not exist succeeds with 0, false or the empty text.
// Every operation returns false after reporting an error.
#pragma once
#include <cstdint>
#include <string>
#include "velim/enums.h"
#include "velim/profileentry.h"
#include "velim/regid.h"

class CProfile;
class CProfileStore;

// Called for each entry of a walk with a copy of its path (REGID last).
using PROFILE_TRAVERSE_FN = void (*)(CProfile& profile, int* const path, int depth);

class CProfile {
 public:
  CProfile();
  virtual ~CProfile();
  CProfile(const CProfile&) = delete;
  CProfile& operator=(const CProfile&) = delete;

  bool CdRoot();
  bool CdDown(int element);
  bool CdUp();
  bool Cd(int e1);
  bool Cd(int e1, int e2);
  bool Cd(int e1, int e2, int e3);
  bool Cd(int e1, int e2, int e3, int e4);
  bool Cd(int e1, int e2, int e3, int e4, int e5);
  bool Cd(int e1, int e2, int e3, int e4, int e5, int e6);
  bool Cd(int const* const elements, int count);
  bool GetCd(int* elements, int max, int* depth);

  bool IdExists(int regid, bool* exists);
  bool GetInt(int regid, int* value);
  bool GetBool(int regid, bool* value);
  // Copies at most size - 1 bytes and a terminator; *needed = length + 1.
  bool GetStr(int regid, char* buffer, int size, int* needed);
  bool SetInt(int regid, int value);
  bool SetBool(int regid, bool value);
  bool SetStr(int regid, char const* const text);
  bool GetType(int regid, REGTYPE* type);

  // Whole profile in entry order; the current directory is restored
  // afterwards (after a failed walk it is the root).
  bool Traverse(PROFILE_TRAVERSE_FN fn);
  bool TraverseCurrentDir(PROFILE_TRAVERSE_FN fn, bool unused);

  // Empties the profile and deletes both files.
  bool Create();
  // Empties the profile in memory only: the files stay until Save replaces
  // them, so the profile on disk is whole at every moment of a rebuild.
  bool Empty();
  bool Save();
  // Reads both files again; a profile that fails to load leaves the store as it was.
  bool Load();

  const std::string& RootDir() const { return m_pRoot; }
  const std::string& ProfileFileName() const { return m_pProfile; }
  const std::string& StringFileName() const { return m_pStringFile; }

 protected:
  bool Init();

 private:
  bool InitOnce();
  bool SetFileNames(const std::string& dir);
  PROFILEENTRY Key(int regid, REGTYPE type) const;
  CProfileStore* Store();
  bool TraverseFrom(PROFILE_TRAVERSE_FN fn);

  bool m_bInitDone = false;
  bool m_bInitOk = true;
  std::string m_pProfile;
  std::string m_pStringFile;
  std::string m_pRoot;
  bool m_bCreateMode = false;
  int32_t m_aCd[PROFILE_MAX_CD] = {};
  int m_iDepth = 0;
};

// Technology entries (REGID_Techs \ tech) and device entries
// (REGID_Techs \ tech \ REGID_Devs \ index). Each call first makes that entry
// the current directory and leaves it there.
class CTechProfile : public CProfile {
 public:
  bool CdTech(TECHTYPE tech);
  bool CdDev(TECHTYPE tech, int index);

  bool TechIdExists(TECHTYPE tech, REGID id, bool* exists);
  bool GetTechInt(TECHTYPE tech, REGID id, int* value);
  bool GetTechBool(TECHTYPE tech, REGID id, bool* value);
  bool GetTechStr(TECHTYPE tech, REGID id, char* buffer, int size, int* needed);
  bool SetTechInt(TECHTYPE tech, REGID id, int value);
  bool SetTechBool(TECHTYPE tech, REGID id, bool value);
  bool SetTechStr(TECHTYPE tech, REGID id, char const* const text);

  bool DevIdExists(TECHTYPE tech, int index, REGID id, bool* exists);
  bool GetDevInt(TECHTYPE tech, int index, REGID id, int* value);
  bool GetDevBool(TECHTYPE tech, int index, REGID id, bool* value);
  bool GetDevStr(TECHTYPE tech, int index, REGID id, char* buffer, int size, int* needed);
  bool SetDevInt(TECHTYPE tech, int index, REGID id, int value);
  bool SetDevBool(TECHTYPE tech, int index, REGID id, bool value);
  bool SetDevStr(TECHTYPE tech, int index, REGID id, char const* const text);

  // Append one auto-open parameter / multicast group to the device entry.
  bool SetDevAutoOpenInt(TECHTYPE tech, int index, REGID id, int value);
  bool SetDevAutoOpenBool(TECHTYPE tech, int index, REGID id, bool value);
  bool SetDevAutoOpenStr(TECHTYPE tech, int index, REGID id, char const* const text);
  bool SetDevMulticastGroup(TECHTYPE tech, int index, char const* const name,
                            char const* const interest);

 private:
  template <typename SetValue>
  bool AppendAutoOpen(TECHTYPE tech, int index, REGID id, REGTYPE type, SetValue setValue);
};

// Single values at the root or in element n of a root list (list \ n), each
// through a temporary CProfile. The Str forms fail (error reported) when the
// value does not fit, terminator included, into size bytes.
bool GetProfileRootInt(REGID id, int* value);
bool GetProfileRootStr(REGID id, char* buffer, int size, int* needed);
bool GetProfileListInt(REGID list, int n, REGID id, int* value);
bool GetProfileListBool(REGID list, int n, REGID id, bool* value);
bool GetProfileListStr(REGID list, int n, REGID id, char* buffer, int size, int* needed);

// Frees the process's store and forgets the profile directory; the next
// profile use reads Velim.INI and the profile files again. Called by the
// layer's last release.
void DestroyProfileStore();
