// CProfileStore: the in-memory profile shared by every CProfile of the process.
#include "profilestore.h"
#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include "velim/critsec.h"
#include "velim/enum_names.h"
#include "velim/errors.h"

namespace {

// Guards the two variables below and the contents of the store. GetProfileStore calls Load while
// holding it, and Load takes it again, so one thread must be able to enter it twice.
CStaticCritSec s_storeLock;
// The store lives as long as the process, so a profile object never holds a
// dangling pointer; Destroy empties it and the next use loads the files again.
CProfileStore* s_store = nullptr;
bool s_attached = false;

void ReportTypeError(REGTYPE wanted, int32_t actual) {
  const char* name = RegTypeToStr(static_cast<REGTYPE>(actual));
  ERRSTORE();
  if (wanted == REGTYPE_Int)
    Err_(28, "Profile value type should be Int, but was %s instead.", name);
  else if (wanted == REGTYPE_Bool)
    Err_(29, "Profile value type should be Bool, but was %s instead.", name);
  else
    Err_(30, "Profile value type should be Str, but was %s instead.", name);
}

}  // namespace

PROFILEENTRY MakeProfileEntry(const PROFILEENTRY& key, int32_t type, int32_t value) {
  PROFILEENTRY e{};
  e.depth = key.depth;
  // The copied count is clamped to the array, and ids past the depth stay zero, so leftovers in a
  // key do not get into the store.
  std::copy_n(key.ids, std::clamp(key.depth, 0, PROFILE_MAX_DEPTH), e.ids);
  e.type = type;
  e.value = value;
  return e;
}

CProfileStore* GetProfileStore(CProfile& profile, bool createMode) {
  CCritSecLock lock(s_storeLock);
  if (s_attached) return s_store;
  try {
    if (!s_store) s_store = new CProfileStore;
  } catch (const std::exception&) {
    ERRSTORE();
    StlErr_(0, "Exception in GetProfileStore allocating containers.");
    return nullptr;
  }
  // Set before the load and kept when it fails: unreadable files then mean an empty store, not a
  // new attempt at each call. In create mode nothing is loaded.
  s_attached = true;
  if (!createMode) s_store->Load(profile);
  return s_store;
}

void CProfileStore::Destroy() {
  CCritSecLock lock(s_storeLock);
  s_attached = false;
  if (!s_store) return;
  // Swapping with empty containers frees their memory, which clear() need not do for the vector.
  // Changes not saved are lost.
  EntrySet().swap(s_store->m_psetProfile);
  std::vector<std::string>().swap(s_store->m_pvecStrVal);
}

bool CProfileStore::Load(CProfile& profile) {
  CCritSecLock lock(s_storeLock);
  try {
    // Read into locals and swapped in at the end, so a failed read leaves the present profile as
    // it was.
    EntrySet entries;
    std::vector<std::string> strings;
    const ProfileFileNames names{profile.RootDir().c_str(), profile.ProfileFileName().c_str(),
                                 profile.StringFileName().c_str()};
    if (!ReadProfileFiles(names, entries, strings)) return false;
    m_psetProfile.swap(entries);
    m_pvecStrVal.swap(strings);
    return true;
  } catch (const std::exception&) {
    ERRSTORE();
    StlErr_(31, "Exception reading entries into m_psetProfile.");
    return false;
  }
}

bool CProfileStore::Save(CProfile& profile) {
  CCritSecLock lock(s_storeLock);
  try {
    const ProfileFileNames names{profile.RootDir().c_str(), profile.ProfileFileName().c_str(),
                                 profile.StringFileName().c_str()};
    return WriteProfileFiles(names, m_psetProfile, m_pvecStrVal);
  } catch (const std::exception&) {
    ERRSTORE();
    StlErr_(14, "Exception saving entries to m_psetProfile.");
    return false;
  }
}

bool CProfileStore::Create(CProfile& profile) {
  CCritSecLock lock(s_storeLock);
  const ProfileFileNames names{profile.RootDir().c_str(), profile.ProfileFileName().c_str(),
                               profile.StringFileName().c_str()};
  const bool deleted = DeleteProfileFiles(names);
  // The memory is emptied even if a file could not be deleted; the result tells about the files
  // alone.
  m_psetProfile.clear();
  m_pvecStrVal.clear();
  return deleted;
}

// The pointer leads into the set and lasts until its entry is erased, so use it under s_storeLock.
// The key's type does not matter; callers compare it with CheckType.
const PROFILEENTRY* CProfileStore::Find(const PROFILEENTRY& key) const {
  auto it = m_psetProfile.find(key);
  return it == m_psetProfile.end() ? nullptr : &*it;
}

bool CProfileStore::CheckType(const PROFILEENTRY& e, REGTYPE wanted) const {
  if (e.type == wanted) return true;
  ReportTypeError(wanted, e.type);
  return false;
}

bool CProfileStore::GetInt(const PROFILEENTRY& key, int* value) {
  CCritSecLock lock(s_storeLock);
  *value = 0;
  const PROFILEENTRY* e = Find(key);
  // A missing entry is no error: the value is 0 and the result true. Exists tells it from a stored
  // 0.
  if (!e) return true;
  if (!CheckType(*e, REGTYPE_Int)) return false;
  *value = e->value;
  return true;
}

bool CProfileStore::GetBool(const PROFILEENTRY& key, bool* value) {
  CCritSecLock lock(s_storeLock);
  *value = false;
  const PROFILEENTRY* e = Find(key);
  if (!e) return true;
  if (!CheckType(*e, REGTYPE_Bool)) return false;
  *value = (e->value & 0xFF) != 0;
  return true;
}

bool CProfileStore::GetStr(const PROFILEENTRY& key, char* buffer, int size, int* needed) {
  CCritSecLock lock(s_storeLock);
  static const std::string kEmpty;
  const std::string* text = &kEmpty;
  if (const PROFILEENTRY* e = Find(key)) {
    if (!CheckType(*e, REGTYPE_Str)) return false;
    if (e->value < 0 || static_cast<size_t>(e->value) >= m_pvecStrVal.size()) {
      ERRSTORE();
      Err_(6, "String index out of range.");
      return false;
    }
    text = &m_pvecStrVal[static_cast<size_t>(e->value)];
  }
  *needed = static_cast<int>(text->size()) + 1;
  // A short buffer is no error: "Hello" with size 4 gives "Hel", needed 6 and true, so the caller
  // must compare needed with size. A size of 0 or less just asks for needed; a missing entry reads
  // as empty with needed 1.
  if (size > 0) {
    const size_t n = std::min(text->size(), static_cast<size_t>(size - 1));
    memcpy(buffer, text->data(), n);
    buffer[n] = '\0';
  }
  return true;
}

bool CProfileStore::Replace(const PROFILEENTRY& entry) {
  // insert leaves an equivalent entry in place, so the old one must go first, whatever its type.
  m_psetProfile.erase(entry);
  m_psetProfile.insert(entry);
  return true;
}

bool CProfileStore::SetInt(const PROFILEENTRY& key, int value) {
  CCritSecLock lock(s_storeLock);
  try {
    return Replace(MakeProfileEntry(key, REGTYPE_Int, value));
  } catch (const std::exception&) {
    ERRSTORE();
    StlErr_(8, "Exception setting int in m_psetProfile.");
    return false;
  }
}

bool CProfileStore::SetBool(const PROFILEENTRY& key, bool value) {
  CCritSecLock lock(s_storeLock);
  try {
    return Replace(MakeProfileEntry(key, REGTYPE_Bool, value ? 1 : 0));
  } catch (const std::exception&) {
    ERRSTORE();
    StlErr_(9, "Exception setting bool in m_psetProfile.");
    return false;
  }
}

// A text longer than a stored string may be is refused: Profile.str could
// not be read back otherwise.
bool CProfileStore::SetStr(const PROFILEENTRY& key, const char* text) {
  CCritSecLock lock(s_storeLock);
  if (strlen(text) > static_cast<size_t>(kMaxString)) {
    ERRSTORE();
    Err_(18, "String exceeds buffer size.");
    return false;
  }
  try {
    const PROFILEENTRY* e = Find(key);
    if (e && e->type == REGTYPE_Str && e->value >= 0 &&
        static_cast<size_t>(e->value) < m_pvecStrVal.size()) {
      m_pvecStrVal[static_cast<size_t>(e->value)] = text;
      return true;
    }
    // Missing, or of another type: the text gets a new string of its own.
    m_pvecStrVal.emplace_back(text);
    // The value is the position of the string just added: with three strings there before, 4 - 1 =
    // 3. Strings left behind by entries that change type stay in the vector, because removing one
    // would shift the positions held by other entries.
    return Replace(MakeProfileEntry(key, REGTYPE_Str, static_cast<int32_t>(m_pvecStrVal.size() - 1)));
  } catch (const std::exception&) {
    ERRSTORE();
    StlErr_(10, "Exception setting string entry in m_psetProfile.");
    return false;
  }
}

bool CProfileStore::Exists(const PROFILEENTRY& key, bool* exists) {
  CCritSecLock lock(s_storeLock);
  *exists = Find(key) != nullptr;
  return true;
}

bool CProfileStore::GetType(const PROFILEENTRY& key, REGTYPE* type) {
  CCritSecLock lock(s_storeLock);
  const PROFILEENTRY* e = Find(key);
  // Unlike the value getters, this treats a missing entry as an error and leaves type untouched.
  if (!e) {
    ERRSTORE();
    Err_(24, "Entry doesn't exist in m_psetProfile.");
    return false;
  }
  *type = static_cast<REGTYPE>(e->type);
  return true;
}

bool CProfileStore::Traverse(CProfile& profile, const int32_t* dir, int depth,
                             PROFILE_TRAVERSE_FN fn) {
  CCritSecLock lock(s_storeLock);
  PROFILEENTRY low{}, high{};
  low.depth = depth + 1;
  high.depth = PROFILE_MAX_DEPTH;
  std::copy_n(dir, depth, low.ids);
  std::copy_n(dir, depth, high.ids);
  // For directory {5} the range runs from {5, 0} to 5 followed by fourteen INT32_MAX. In the order
  // of ProfileEntryLess the entries of its subdirectories lie in between, so the walk covers these
  // levels too.
  std::fill(high.ids + depth, high.ids + PROFILE_MAX_DEPTH, INT32_MAX);
  try {
    const auto end = m_psetProfile.upper_bound(high);
    for (auto it = m_psetProfile.lower_bound(low); it != end; ++it) {
      int path[PROFILE_MAX_DEPTH];
      // fn gets a copy, since a change to the ids in the set would break its order. It runs with
      // s_storeLock held, so other threads wait, and a std::exception it throws ends the walk as
      // error 22.
      std::copy_n(it->ids, PROFILE_MAX_DEPTH, path);
      fn(profile, path, it->depth);
    }
    return true;
  } catch (const std::exception&) {
    ERRSTORE();
    StlErr_(22, "Exception traversing m_psetProfile.");
    return false;
  }
}
