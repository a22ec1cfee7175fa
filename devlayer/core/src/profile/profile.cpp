// CProfile: a current directory in the profile tree and typed values by REGID.
#include "velim/profile.h"
#include <algorithm>
#include <string>
#include "inikeys/ini_keys.h"
#include "platform/path.h"
#include "profilestore.h"
#include "velim/critsec.h"
#include "velim/errors.h"

namespace {

constexpr int kNameSize = 261;   // name buffers, terminator included

CStaticCritSec s_dirLock;
std::string* s_profileDir = nullptr;   // read once per process from Velim.INI

// The [Profile] Path of Velim.INI; a relative path is below the Windows directory.
bool ReadProfileDir(std::string* dir) {
  CCritSecLock lock(s_dirLock);
  // Only a path that was found is kept; after a failure the next call reads the INI entry again.
  if (!s_profileDir) {
    std::string path = ini_read(ini_key::Profile_Path);
    if (path.empty()) {
      ERRSTORE();
      Err_(0,
           "The Profile path entry was not found in the 'Velim.INI' file. Either the 'Velim.INI' "
           "file is missing or the 'Path=' entry is missing from the [Profile] section of the "
           "'Velim.INI' file.");
      return false;
    }
    // The normalized copy is just for the test; the stored path keeps its own separators. The
    // empty check above makes front() valid.
    if (plat::NormalizeSeparators(path).front() != '/') path = plat::WindowsDir() + "\\" + path;
    s_profileDir = new std::string(std::move(path));
  }
  *dir = *s_profileDir;
  return true;
}

void ForgetProfileDir() {
  CCritSecLock lock(s_dirLock);
  delete s_profileDir;
  s_profileDir = nullptr;
}

bool FitsNameBuffer(const std::string& name, int code) {
  const long needed = static_cast<long>(name.size()) + 1;
  // A name of 259 characters needs 260 bytes and passes; 260 characters need 261 and are refused.
  if (needed < kNameSize) return true;
  ERRSTORE();
  Err_(code, "Buffer too small.  Was %ld byte, but should be %ld bytes.", long{kNameSize - 1},
       needed);
  return false;
}

}  // namespace

// CProfile objects can outlive this: they keep their file names, and their next call attaches the
// emptied store again.
void DestroyProfileStore() {
  CProfileStore::Destroy();
  ForgetProfileDir();
}

CProfile::CProfile() = default;
CProfile::~CProfile() = default;

bool CProfile::Init() {
  if (!m_bInitDone) {
    // Marked before the attempt, so each object tries once and a failure stays its answer for
    // good.
    m_bInitDone = true;
    m_bInitOk = InitOnce();
  }
  return m_bInitOk;
}

// Each full name must fit the 260 characters the layer allows a path.
bool CProfile::SetFileNames(const std::string& dir) {
  m_pRoot = dir;
  m_pStringFile = dir + "\\Profile.str";
  m_pProfile = dir + "\\Profile.bin";
  return FitsNameBuffer(m_pRoot, 4) && FitsNameBuffer(m_pStringFile, 5) &&
         FitsNameBuffer(m_pProfile, 6);
}

bool CProfile::InitOnce() {
  std::string dir;
  // The names must be set before Store(), because attaching the store may load the files named by
  // this object. A failed load does not fail here: GetProfileStore still returns the store.
  if (!ReadProfileDir(&dir) || !SetFileNames(dir)) return false;
  if (!Store()) {
    ERRSTORE();
    Err_(7, "Couldn't get pointer to Profile store.");
    return false;
  }
  m_iDepth = 0;
  return true;
}

bool CProfile::CdRoot() {
  if (!Init()) return false;
  m_iDepth = 0;
  return true;
}

bool CProfile::CdDown(int element) {
  if (!Init()) return false;
  if (m_iDepth >= PROFILE_MAX_CD) {
    ERRSTORE();
    Err_(18, "%d excedes Profile depth max of %d", m_iDepth + 1, PROFILE_MAX_CD);
    return false;
  }
  m_aCd[m_iDepth++] = element;
  return true;
}

bool CProfile::CdUp() {
  if (!Init()) return false;
  if (m_iDepth == 0) {
    ERRSTORE();
    Err_(19, "Profile already at the root");
    return false;
  }
  --m_iDepth;
  return true;
}

bool CProfile::Cd(int const* const elements, int count) {
  if (!Init()) return false;
  // A refused count leaves the current directory as it was; a count of 0 goes to the root.
  if (count > PROFILE_MAX_CD || count < 0) {
    ERRSTORE();
    Err_(20, "%d excedes Profile depth max of %d", count, PROFILE_MAX_CD);
    return false;
  }
  std::copy_n(elements, count, m_aCd);
  m_iDepth = count;
  return true;
}

// The path counts from the root: in directory {3, 4}, Cd(5) leads to {5}, not to {3, 4, 5}.
bool CProfile::Cd(int e1) {
  const int p[] = {e1};
  return Cd(p, 1);
}
bool CProfile::Cd(int e1, int e2) {
  const int p[] = {e1, e2};
  return Cd(p, 2);
}
bool CProfile::Cd(int e1, int e2, int e3) {
  const int p[] = {e1, e2, e3};
  return Cd(p, 3);
}
bool CProfile::Cd(int e1, int e2, int e3, int e4) {
  const int p[] = {e1, e2, e3, e4};
  return Cd(p, 4);
}
bool CProfile::Cd(int e1, int e2, int e3, int e4, int e5) {
  const int p[] = {e1, e2, e3, e4, e5};
  return Cd(p, 5);
}
bool CProfile::Cd(int e1, int e2, int e3, int e4, int e5, int e6) {
  const int p[] = {e1, e2, e3, e4, e5, e6};
  return Cd(p, 6);
}

bool CProfile::GetCd(int* elements, int max, int* depth) {
  if (!Init()) return false;
  *depth = m_iDepth;
  // depth reports the real depth even if fewer elements fit: at depth 3 with max 2, two are copied
  // and depth is 3. A negative max copies none.
  std::copy_n(m_aCd, std::clamp(max, 0, m_iDepth), elements);
  return true;
}

// Attached on every use: after the layer's last release the next use loads
// the profile files again.
CProfileStore* CProfile::Store() { return GetProfileStore(*this, m_bCreateMode); }

PROFILEENTRY CProfile::Key(int regid, REGTYPE type) const {
  // In directory {5, 7}, regid 9 gives depth 3 and ids {5, 7, 9}; the ids behind them stay zero.
  PROFILEENTRY key{};
  key.depth = m_iDepth + 1;
  std::copy_n(m_aCd, m_iDepth, key.ids);
  key.ids[m_iDepth] = regid;
  key.type = type;
  return key;
}

bool CProfile::IdExists(int regid, bool* exists) {
  *exists = false;
  return Init() && Store()->Exists(Key(regid, REGTYPE_Undefined), exists);
}

bool CProfile::GetInt(int regid, int* value) {
  return Init() && Store()->GetInt(Key(regid, REGTYPE_Int), value);
}

bool CProfile::GetBool(int regid, bool* value) {
  return Init() && Store()->GetBool(Key(regid, REGTYPE_Bool), value);
}

bool CProfile::GetStr(int regid, char* buffer, int size, int* needed) {
  return Init() && Store()->GetStr(Key(regid, REGTYPE_Str), buffer, size, needed);
}

bool CProfile::SetInt(int regid, int value) {
  // Changes the shared store in memory only; Save writes it to the files.
  return Init() && Store()->SetInt(Key(regid, REGTYPE_Int), value);
}

bool CProfile::SetBool(int regid, bool value) {
  return Init() && Store()->SetBool(Key(regid, REGTYPE_Bool), value);
}

bool CProfile::SetStr(int regid, char const* const text) {
  return Init() && Store()->SetStr(Key(regid, REGTYPE_Str), text);
}

bool CProfile::GetType(int regid, REGTYPE* type) {
  return Init() && Store()->GetType(Key(regid, REGTYPE_Undefined), type);
}

bool CProfile::TraverseFrom(PROFILE_TRAVERSE_FN fn) {
  // The store copies this path before the first callback, so fn may change the current directory
  // during the walk.
  const int32_t* dir = m_aCd;
  return Store()->Traverse(*this, dir, m_iDepth, fn);
}

bool CProfile::Traverse(PROFILE_TRAVERSE_FN fn) {
  int32_t saved[PROFILE_MAX_CD];
  int savedDepth = 0;
  if (!GetCd(saved, PROFILE_MAX_CD, &savedDepth) || !CdRoot() || !TraverseFrom(fn)) return false;
  return Cd(saved, savedDepth);
}

// Unlike Traverse, this puts nothing back: a directory change made by fn remains.
bool CProfile::TraverseCurrentDir(PROFILE_TRAVERSE_FN fn, bool /*unused*/) {
  return Init() && TraverseFrom(fn);
}

bool CProfile::Create() {
  // Set before Init, since Init may attach the store and would then load the old files first. It
  // stays set, so later attaches through this object load nothing either.
  m_bCreateMode = true;
  return Init() && Store()->Create(*this);
}

bool CProfile::Save() {
  return Init() && Store()->Save(*this);
}

bool CProfile::Load() {
  // Replaces the shared contents, and with them the unsaved changes of all CProfile objects, but
  // only if both files read well.
  return Init() && Store()->Load(*this);
}
