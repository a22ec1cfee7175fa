/*
 * Implements the event object that carries one board event, including deep copies that outlive the
 * library's buffers. CopyFrom first releases what the target owns, then copies the plain fields,
 * and finally replaces the borrowed list and extension pointers by duplicates. Extension blocks
 * come from malloc and conference lists from new[], and FreeOwned releases each in the matching
 * way. The event type decides which structure the extension pointer refers to, so Type must be set
 * before CopyExtension runs.
 */
#include "srlevent.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "srlbinding.h"
#include "vendorapi/events.h"
#include "velim/ovglobal.h"

namespace {

constexpr int kDescribeSize = 128;
constexpr size_t kParmHeader = offsetof(GC_PARM_BLK, parm_data_buf);

size_t ParmBlkBytes(const GC_PARM_BLK& blk) {
  // Counting from the offset of parm_data_buf avoids counting the declared buffer twice. Small
  // blocks are raised to the full struct size, so the copy can be used as a GC_PARM_BLK.
  size_t bytes = kParmHeader + blk.parm_data_size;
  return bytes < sizeof(GC_PARM_BLK) ? sizeof(GC_PARM_BLK) : bytes;
}

bool ParmSizeOk(int code, const GC_PARM_BLK& blk) {
  // Checked before the size is used for an allocation or a copy: 8192 passes, 8193 is refused.
  if (blk.parm_data_size <= CSrlEvent::kMaxParmBlk) return true;
  return ERRSTORE(), Err_(code, "ExtData GC_PARM_BLK size=%d > max (%d)", blk.parm_data_size,
                          CSrlEvent::kMaxParmBlk);
}

void* CopyExtensionBlock(const EXTENSIONEVTBLK* src, int dev, int type) {
  if (!ParmSizeOk(3, src->parmblk)) return nullptr;
  // The parameter data may run past the declared struct, so sizeof(EXTENSIONEVTBLK) would cut it
  // off.
  size_t bytes = offsetof(EXTENSIONEVTBLK, parmblk) + ParmBlkBytes(src->parmblk);
  void* copy = std::malloc(bytes);
  if (!copy)
    return ERRSTORE(), Err_(4, "Cannot allocate new EXTENSIONEVTBLK for dev %d, event 0x%x, ext_id=%d", dev,
                            type, src->ext_id), nullptr;
  std::memcpy(copy, src, bytes);
  return copy;
}

// One allocation: the record, then its parameter block, then its number.
void* CopyRerouting(const GC_REROUTING_INFO* src, int dev, int type) {
  if (src->parmblkp && !ParmSizeOk(8, *src->parmblkp)) return nullptr;
  size_t parm = src->parmblkp ? ParmBlkBytes(*src->parmblkp) : 0;
  size_t num = src->rerouting_num ? std::strlen(src->rerouting_num) + 1 : 0;
  // With a 40-byte block and the number "123", parm is 40 and num is 4, so the number starts at
  // tail + 40. The block comes first because it needs alignment and the characters do not. A
  // single free releases all three parts.
  auto* copy = static_cast<GC_REROUTING_INFO*>(std::malloc(sizeof(GC_REROUTING_INFO) + parm + num));
  if (!copy)
    return ERRSTORE(), Err_(9, "Cannot allocate new GC_REROUTING_INFO for dev %d, event 0x%x", dev, type),
           nullptr;
  auto* tail = reinterpret_cast<char*>(copy + 1);
  std::memcpy(copy->rerouting_addr, src->rerouting_addr, sizeof copy->rerouting_addr);
  // The inner pointers must refer to this allocation, not to the source, which may be gone before
  // the copy is used.
  copy->parmblkp = src->parmblkp ? reinterpret_cast<GC_PARM_BLK*>(tail) : nullptr;
  if (parm) std::memcpy(tail, src->parmblkp, parm);
  copy->rerouting_num = src->rerouting_num ? tail + parm : nullptr;
  if (num) std::memcpy(tail + parm, src->rerouting_num, num);
  return copy;
}

void* CopyParmBlk(const GC_PARM_BLK* src, int dev, int type) {
  if (!ParmSizeOk(6, *src)) return nullptr;
  size_t bytes = ParmBlkBytes(*src);
  void* copy = std::malloc(bytes);
  if (!copy)
    return ERRSTORE(), Err_(7, "Cannot allocate new GC_PARM_BLK for dev %d, event 0x%x", dev, type), nullptr;
  std::memcpy(copy, src, bytes);
  return copy;
}

}  // namespace

CSrlEvent::~CSrlEvent() { FreeOwned(); }

void CSrlEvent::FreeOwned() {
  if (OwnsExtension) std::free(Meta.extevtdatap);
  // Clearing the flag keeps a second call, such as the destructor's after CopyFrom, from freeing
  // the block again.
  OwnsExtension = false;
  delete[] m_ownedList;
  m_ownedList = nullptr;
}

bool CSrlEvent::IsCnfListType(int type) {
  switch (type) {
    case 0xC00F: case 0xC006: case 0xC007: case 0xC00E: case 0xC106: case 0xC107: case 0xC10E:
    case 0xC00A: case 0xC00B: case 0xC10A: case 0xC10B:
      return true;
    default:
      return false;
  }
}

bool CSrlEvent::DuplicateCnfList() {
  // Data too short to hold the record has no list pointer to replace, which counts as success.
  if (Length < static_cast<int>(sizeof(CNF_LIST_INFO))) return true;
  CNF_LIST_INFO info;
  std::memcpy(&info, Data, sizeof info);
  uint32_t* copy = nullptr;
  if (info.pList && info.unCount > 0) {
    copy = new (std::nothrow) uint32_t[info.unCount];
    if (!copy) return false;
    std::memcpy(copy, info.pList, info.unCount * sizeof(uint32_t));
  }
  // The old list is released only once the new copy exists, so a failed allocation leaves the
  // event unchanged.
  delete[] m_ownedList;
  m_ownedList = copy;
  info.pList = copy;
  std::memcpy(Data, &info, sizeof info);
  return true;
}

bool CSrlEvent::CopyFrom(const CSrlEvent& other) {
  if (&other == this) return true;
  // Has to precede the assignment of Meta, which would overwrite the pointer to an owned block.
  FreeOwned();
  Type = other.Type;
  Device = other.Device;
  Length = other.Length;
  LastError = other.LastError;
  if (Length > 0) std::memcpy(Data, other.Data, sizeof Data);
  Meta = other.Meta;
  // Data was copied byte for byte and still points at the other event's list, which
  // DuplicateCnfList now reads and replaces.
  if (other.m_ownedList && !DuplicateCnfList())
    return ERRSTORE(), Err_(10, "Out of memory copying conference list for dev %d, event 0x%x", Device, Type);
  return !Meta.extevtdatap || CopyExtension();
}

bool CSrlEvent::CopyExtension() {
  void* copy;
  switch (Type) {
    case GCEV_EXTENSION:
    case GCEV_EXTENSIONCMPLT:
      copy = CopyExtensionBlock(static_cast<const EXTENSIONEVTBLK*>(Meta.extevtdatap), Device, Type);
      break;
    case GCEV_REQ_XFER:
    case GCEV_INIT_XFER:
      copy = CopyRerouting(static_cast<const GC_REROUTING_INFO*>(Meta.extevtdatap), Device, Type);
      break;
    default:
      copy = CopyParmBlk(static_cast<const GC_PARM_BLK*>(Meta.extevtdatap), Device, Type);
  }
  if (!copy) {
    // Drops the borrowed pointer, so that a failed copy does not keep referring to the source's
    // memory.
    Meta.extevtdatap = nullptr;
    return false;
  }
  Meta.extevtdatap = copy;
  OwnsExtension = true;
  return true;
}

bool CSrlEvent::GetParams(int* p1, int* p2, int* p3, int* p4) const {
  *p1 = Type;
  *p2 = Device;
  *p3 = Length;
  int32_t word;
  // The fourth value is the first four bytes of Data, copied because the byte array has no int
  // alignment.
  std::memcpy(&word, Data, sizeof word);
  *p4 = word;
  return true;
}

bool CSrlEvent::Describe(char* text, int size, int* needed) const {
  *needed = kDescribeSize;
  if (size <= 0) return true;
  char name[kDescribeSize];
  GetEventDeviceName(Device, Type, name, sizeof name);
  char event[kDescribeSize];
  GetEventText(Device, Type, Length > 0 ? Data : nullptr, event, sizeof event);
  // Two texts of up to 127 characters, two numbers of up to 11 and 10 fixed characters make 286,
  // which fits into 384.
  char line[kDescribeSize * 3];
  std::snprintf(line, sizeof line, "Event %.127s[%d] %d %s", name, Device, Type, event);
  return OvCopyString(line, text, size, needed);
}
