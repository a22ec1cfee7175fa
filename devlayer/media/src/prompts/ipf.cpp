// CIPF and CIPFEntry: one prompt file's directory, read once.
#include "velim/ipf.h"
#include <fcntl.h>
#include <unistd.h>
#include <new>
#include "platform/fdio.h"
#include "velim/errors.h"
#include "velim/ipfformat.h"
#include "velim/ovglobal.h"

namespace {

using ipf::kHeaderSize;
using ipf::kSlotSize;

// Reads the directory of a prompt file on first demand and then answers lookups from memory.
// GetEntry calls Load, which opens the file, has ReadDirectory turn the header and slots into
// entries, and lets this holder close the descriptor on every way out. Entries are stored by
// position, so an index leads straight to its entry, and they belong to the directory until
// Uninitialize drops them and the next lookup reads the file again.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

// A null script is stored as an empty one.
bool CIPFEntry::Set(uint32_t offset, uint32_t size, int index, const char* script, CIPF* owner) {
  m_uOffset = offset;
  m_uSize = size;
  m_iIndex = index;
  m_sScript = script ? script : "";
  m_pOwner = owner;
  return true;
}

bool CIPFEntry::GetScript(char* buffer, int size, int* needed) const {
  return OvCopyString(m_sScript.c_str(), buffer, size, needed);
}

bool CIPF::SetId(const char* id) {
  m_sId = id;
  return true;
}

// Once the directory is loaded, a new path has no effect on lookups until Uninitialize and another
// load.
bool CIPF::SetFileName(const char* path) {
  m_sPath = path;
  return true;
}

bool CIPF::GetFileName(char* buffer, int size, int* needed) const {
  return OvCopyString(m_sPath.c_str(), buffer, size, needed);
}

// Appends only, so calls must come in index order for GetEntry to find the entry at its position.
bool CIPF::AddEntry(int index, uint32_t offset, uint32_t size) {
  auto entry = std::unique_ptr<CIPFEntry>(new (std::nothrow) CIPFEntry);
  if (!entry) return ERRSTORE(), Err_(11, "Not enough memory to allocate CIPFEntry %d", index);
  entry->Set(offset, size, index, "", this);
  m_Directory.push_back(std::move(entry));
  return true;
}

bool CIPF::ReadDirectory(int fd) {
  const char* path = m_sPath.c_str();
  unsigned char header[kHeaderSize];
  const ssize_t got = read(fd, header, sizeof header);
  if (got < 0) return ERRSTORE(), Win32Err_(6, "Cannot read IPF file header '%s'", path);
  if (got < kHeaderSize)
    return ERRSTORE(), Win32Err_(7, "Not enough data read for IPF file header '%s' %d should be %d.",
                                 path, int(got), int(kHeaderSize));
  const int count = ipf::DecodeHeader(header).maxPrompts;
  // Fills position 0 so that prompts count from 1. A header with 3 prompts gives 4 entries and
  // valid indexes 1 to 3.
  if (!AddEntry(0, 0, 0)) return false;
  for (int i = 0; i < count; ++i) {
    const off_t want = ipf::SlotPosition(i + 1);
    const off_t at = lseek(fd, want, SEEK_SET);
    if (at != want)
      return ERRSTORE(), Win32Err_(8, "Error seeking IPF Entry Header '%s' (%d). SetFilePointer(%d) returns %d",
                                   path, i, int(want), int(at));
    unsigned char slot[kSlotSize];
    const ssize_t n = read(fd, slot, sizeof slot);
    if (n < 0) return ERRSTORE(), Win32Err_(9, "Cannot read IPF Entry header '%s'(%d)", path, i);
    if (n < kSlotSize)
      return ERRSTORE(), Win32Err_(10, "Not enough data read for IPF Entry header '%s'(%d)%d should be %d.",
                                   path, i, int(n), int(kSlotSize));
    const ipf::Slot s = ipf::DecodeSlot(slot);
    if (!AddEntry(i + 1, uint32_t(s.offset), uint32_t(s.size))) return false;
  }
  // Set only after every slot was read, so it never describes a partial directory.
  m_iCount = count;
  return true;
}

bool CIPF::Load() {
  // Held during the whole read, so a second thread waits and then finds the directory loaded.
  std::lock_guard<std::mutex> lock(m_LoadLock);
  if (m_bLoaded) return true;
  Fd f{plat::OpenRegularFile(m_sPath, O_RDONLY)};
  if (f.fd < 0) return ERRSTORE(), Win32Err_(5, "Cannot open IPF file '%s'", m_sPath.c_str());
  if (!ReadDirectory(f.fd)) {
    // Entries are appended, so leftovers of a failed read would shift every position on the next
    // try. m_bLoaded stays false, and the next call starts over.
    m_Directory.clear();
    return false;
  }
  m_bLoaded = true;
  return true;
}

// The directory keeps ownership; the entry is good until Uninitialize.
bool CIPF::GetEntry(int index, CIPFEntry** entry) {
  *entry = nullptr;
  if (!Load()) return false;
  if (index < 1 || index > m_iCount)
    return ERRSTORE(), Err_(3, "IPF index out of range Index = %d, IPFEntryCount = %d", index, m_iCount);
  *entry = m_Directory[size_t(index)].get();
  return true;
}

// m_iCount keeps its old value, which does no harm because GetEntry loads again before it looks at
// the count.
bool CIPF::Uninitialize() {
  m_Directory.clear();
  m_bLoaded = false;
  return true;
}
