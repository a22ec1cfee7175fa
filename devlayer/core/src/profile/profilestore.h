// CProfileStore: the process's one profile store, shared by every CProfile:
// the ordered entry set and the string vector. Every operation holds one
// process-wide re-entrant lock; false means an error was reported.
#pragma once
#include <set>
#include <string>
#include <vector>
#include "velim/enums.h"
#include "velim/profile.h"
#include "velim/profileentry.h"

class CProfileStore {
 public:
  using EntrySet = std::set<PROFILEENTRY, ProfileEntryOrder>;
  static constexpr int kMaxString = 4095;

  // Frees the contents; the store itself stays for the objects that know it.
  static void Destroy();

  // Replaces the contents with both files; on failure the contents stay.
  bool Load(CProfile& profile);
  // Writes both files through temporary files renamed over the old ones.
  bool Save(CProfile& profile);
  // Deletes both files and empties the store.
  bool Create(CProfile& profile);

  bool GetInt(const PROFILEENTRY& key, int* value);
  bool GetBool(const PROFILEENTRY& key, bool* value);
  bool GetStr(const PROFILEENTRY& key, char* buffer, int size, int* needed);
  bool SetInt(const PROFILEENTRY& key, int value);
  bool SetBool(const PROFILEENTRY& key, bool value);
  bool SetStr(const PROFILEENTRY& key, const char* text);
  bool Exists(const PROFILEENTRY& key, bool* exists);
  bool GetType(const PROFILEENTRY& key, REGTYPE* type);
  // Every entry at or below the directory of 'depth' elements, in order.
  bool Traverse(CProfile& profile, const int32_t* dir, int depth, PROFILE_TRAVERSE_FN fn);

 private:
  const PROFILEENTRY* Find(const PROFILEENTRY& key) const;
  bool CheckType(const PROFILEENTRY& e, REGTYPE wanted) const;
  bool Replace(const PROFILEENTRY& entry);

  friend CProfileStore* GetProfileStore(CProfile& profile, bool createMode);

  EntrySet m_psetProfile;
  std::vector<std::string> m_pvecStrVal;
};

// The store of the process, loaded from the profile's files on first use
// (unless createMode) and again on the first use after Destroy; a load that
// fails is reported and leaves the store empty. Null only when it could not
// be allocated.
CProfileStore* GetProfileStore(CProfile& profile, bool createMode);

// A clean entry: the key's path (elements beyond the depth zero), type, value.
PROFILEENTRY MakeProfileEntry(const PROFILEENTRY& key, int32_t type, int32_t value);

// The two files' formats (profilefiles.cpp). Each reports its own errors.
struct ProfileFileNames {
  const char* root;
  const char* bin;
  const char* str;
};
bool ReadProfileFiles(const ProfileFileNames& names, CProfileStore::EntrySet& entries,
                      std::vector<std::string>& strings);
bool WriteProfileFiles(const ProfileFileNames& names, const CProfileStore::EntrySet& entries,
                       const std::vector<std::string>& strings);
bool DeleteProfileFiles(const ProfileFileNames& names);
