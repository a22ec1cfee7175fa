// CIPFMgr: the registry of prompt files, built from the profile once.
#include <strings.h>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>
#include "velim/critsec.h"
#include "velim/errors.h"
#include "velim/filestream.h"
#include "velim/ipf.h"
#include "velim/layer.h"
#include "velim/ovglobal.h"
#include "velim/profile.h"
#include "velim/profileentry.h"
#include "velim/regid.h"

namespace {

// Keeps one process-wide table of prompt files and answers questions about a file by its id. The
// first call that needs the table makes Initialize read the profile, and each entry goes through
// ReadEntry into AddIPF. The getters reach an entry through Find and FindIPF. The table owns its
// CIPF objects, so a pointer from FindIPF is good only until Uninitialize deletes the table.
// AddIPF takes s_lock while Initialize still holds it, so the lock has to be re-entrant for one
// thread.
CStaticCritSec s_lock;
std::vector<std::unique_ptr<CIPF>>* s_registry = nullptr;
bool s_initialised = false;

// Every key of a registration must be present; the reader alone gives 0.
bool KeysExist(int i) {
  CProfile p;
  if (!p.Cd(REGID_IPFs, ProfileNumber(i))) return false;
  for (REGID id : {REGID_IPFName, REGID_IPFFile, REGID_AudioFormatCoding,
                   REGID_AudioFormatSamplesPerSecond, REGID_AudioFormatBitsPerSample,
                   REGID_AudioFormatChannelCount}) {
    bool exists = false;
    if (!p.IdExists(id, &exists)) return false;
    if (!exists) return ERRSTORE(), Err_(7, "Profile value %d is missing for IPF entry %d", int(id), i);
  }
  return true;
}

bool ReadEntry(int i) {
  if (!KeysExist(i)) return false;
  char id[64] = {};
  char path[kMaxFileName] = {};
  int needed = 0;
  int coding = 0, rate = 0, bits = 0, channels = 0;
  if (!GetProfileListStr(REGID_IPFs, i, REGID_IPFName, id, sizeof id, &needed) ||
      !GetProfileListStr(REGID_IPFs, i, REGID_IPFFile, path, sizeof path, &needed) ||
      !GetProfileListInt(REGID_IPFs, i, REGID_AudioFormatCoding, &coding) ||
      !GetProfileListInt(REGID_IPFs, i, REGID_AudioFormatSamplesPerSecond, &rate) ||
      !GetProfileListInt(REGID_IPFs, i, REGID_AudioFormatBitsPerSample, &bits) ||
      !GetProfileListInt(REGID_IPFs, i, REGID_AudioFormatChannelCount, &channels))
    return false;
  // Linear, 8000 samples per second, 8 bits and one channel are the defaults. A profile value of 0
  // keeps the default, so a rate of 0 with 16 bits gives 8000 at 16 bits. A key that is absent
  // altogether has already been refused by KeysExist.
  CDataFormat f(CODING_Linear, 8000, 8, 1);
  if (coding != 0) f.SetCoding(static_cast<CODING>(coding));
  if (rate != 0) f.SetSamplesPerSecond(rate);
  if (bits != 0) f.SetBitsPerSample(bits);
  if (channels != 0) f.SetChannelCount(channels);
  return CIPFMgr::AddIPF(id, path, f, 1);
}

// Asks FindIPF to report, so an unknown id comes back as false with the error stored, and the
// getters need no check for null.
bool Find(const char* id, CIPF** out) {
  if (!CIPFMgr::FindIPF(id, out, true)) return false;
  return *out != nullptr;
}

const ShutdownRegistration s_shutdown(ShutdownStep::PromptFiles, [] { CIPFMgr::Shutdown(); });

}  // namespace

bool CIPFMgr::Initialize() {
  if (s_initialised) return true;
  CCritSecLock lock(s_lock);
  // Tested again under the lock, since another thread may have built the table while this one
  // waited.
  if (s_initialised) return true;
  s_registry = new (std::nothrow) std::vector<std::unique_ptr<CIPF>>;
  if (s_registry == nullptr) return ERRSTORE(), Err_(5, "Not enough memory to allocate IPF list");
  // Set before the entries are read, because ReadEntry calls AddIPF and that calls Initialize
  // again. With the flag still false the nested call would allocate a second table and start over.
  s_initialised = true;
  int count = 0;
  if (!GetProfileRootInt(REGID_IPFCount, &count)) return false;
  for (int i = 0; i < count; ++i)
    if (!ReadEntry(i)) return false;
  return true;
}

bool CIPFMgr::AddIPF(const char* id, const char* path, const CDataFormat& format, int tag) {
  if (!Initialize()) return false;
  CCritSecLock lock(s_lock);
  CIPF* old = nullptr;
  FindIPF(id, &old, false);
  if (old != nullptr) {
    char stored[kMaxFileName];
    int needed = 0;
    old->GetFileName(stored, sizeof stored, &needed);
    if (needed > kMaxFileName)
      return ERRSTORE(), Err_(1, "IPF name is too long. %d bytes. %d is max", needed, kMaxFileName);
    // Adding the same id again with the same path, tag and format counts as success and changes
    // nothing. A difference in one of them is a duplicate error, and the first entry stays.
    if (old->Path() == path && old->GetTag() == tag && old->Format() == format) return true;
    return ERRSTORE(), Err_(2, "Duplicate IPF name '%s'", id);
  }
  auto ipf = std::unique_ptr<CIPF>(new (std::nothrow) CIPF);
  if (!ipf) return ERRSTORE(), Err_(3, "Not enough memory to allocate IPF");
  // The entry joins the table only after all its fields are set; on a failure here unique_ptr
  // frees it.
  if (!ipf->SetId(id) || !ipf->SetFileName(path) || !ipf->SetDataFormat(format) || !ipf->SetTag(tag))
    return false;
  s_registry->push_back(std::move(ipf));
  return true;
}

// With report false an unknown id is no error: the result is true and *ipf is null, so the caller
// has to test the pointer, as AddIPF does.
bool CIPFMgr::FindIPF(const char* id, CIPF** ipf, bool report) {
  *ipf = nullptr;
  Initialize();
  if (s_registry != nullptr)
    for (const auto& p : *s_registry)
      if (strcasecmp(p->GetId(), id) == 0) return *ipf = p.get(), true;
  if (!report) return true;
  return ERRSTORE(), Err_(8, "'%s' is not a valid IPF Id. Check the Velim Profile and try again.", id);
}

bool CIPFMgr::GetFileName(const char* id, char* buffer, int size, int* needed) {
  CIPF* ipf = nullptr;
  return Find(id, &ipf) && ipf->GetFileName(buffer, size, needed);
}

bool CIPFMgr::GetDataFormat(const char* id, CDataFormat* format) {
  CIPF* ipf = nullptr;
  return Find(id, &ipf) && ipf->GetDataFormat(format);
}

bool CIPFMgr::GetPromptOffset(const char* id, int index, int* offset) {
  CIPF* ipf = nullptr;
  CIPFEntry* e = nullptr;
  if (!Find(id, &ipf) || !ipf->GetEntry(index, &e)) return false;
  *offset = int(e->GetOffset());
  return true;
}

bool CIPFMgr::GetPromptSize(const char* id, int index, int* size) {
  CIPF* ipf = nullptr;
  CIPFEntry* e = nullptr;
  if (!Find(id, &ipf) || !ipf->GetEntry(index, &e)) return false;
  *size = int(e->GetSize());
  return true;
}

bool CIPFMgr::Uninitialize() {
  CCritSecLock lock(s_lock);
  delete s_registry;
  s_registry = nullptr;
  // Clearing the flag lets the next Initialize read the profile afresh.
  s_initialised = false;
  return true;
}

bool CIPFMgr::Shutdown() { return Uninitialize(); }
