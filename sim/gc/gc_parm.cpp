// Parameter blocks of the GlobalCall library: a size word and the parameters
// back to back, each a set id, a parm id, a value size and the value. The
// block grows with each insertion (so it may move) and is freed by delete.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "vendor/gc.h"

namespace {

constexpr size_t kHeader = offsetof(GC_PARM_DATA, value_buf);
constexpr size_t kBlockHeader = offsetof(GC_PARM_BLK, parm_data_buf);
constexpr size_t kMaxData = 0xFFFF;

GC_PARM_DATA* At(GC_PARM_BLK* blk, size_t offset) {
  return reinterpret_cast<GC_PARM_DATA*>(blk->parm_data_buf + offset);
}

size_t Span(const GC_PARM_DATA* p) { return kHeader + p->value_size; }

// Appends one parameter with room for 'size' value bytes; null when the
// block would pass its 16-bit size or memory runs out.
GC_PARM_DATA* Append(GC_PARM_BLK** blkp, unsigned short set, unsigned short parm, unsigned char size) {
  if (!blkp) return nullptr;
  size_t used = *blkp ? (*blkp)->parm_data_size : 0;
  size_t grown = used + kHeader + size;
  if (grown > kMaxData) return nullptr;
  auto* blk = static_cast<GC_PARM_BLK*>(std::realloc(*blkp, kBlockHeader + grown));
  if (!blk) return nullptr;
  *blkp = blk;
  blk->parm_data_size = static_cast<uint16_t>(grown);
  GC_PARM_DATA* p = At(blk, used);
  p->set_ID = set;
  p->parm_ID = parm;
  p->value_size = size;
  return p;
}

bool Inside(GC_PARM_BLK* blk, const GC_PARM_DATA* p) {
  auto* first = reinterpret_cast<const unsigned char*>(blk->parm_data_buf);
  auto* at = reinterpret_cast<const unsigned char*>(p);
  return at >= first && at + kHeader <= first + blk->parm_data_size &&
         at + Span(p) <= first + blk->parm_data_size;
}

}  // namespace

extern "C" {

void gc_util_delete_parm_blk(GC_PARM_BLKP blk) { std::free(blk); }

int gc_util_insert_parm_val(GC_PARM_BLKP* blkp, unsigned short set, unsigned short parm, unsigned char size,
                            unsigned long data) {
  if (size == 0 || size > sizeof data) return -1;
  GC_PARM_DATA* p = Append(blkp, set, parm, size);
  if (!p) return -1;
  std::memcpy(p->value_buf, &data, size);  // little-endian: the low bytes
  return 0;
}

int gc_util_insert_parm_ref(GC_PARM_BLKP* blkp, unsigned short set, unsigned short parm, unsigned char size,
                            void* data) {
  if (size > 0 && !data) return -1;
  GC_PARM_DATA* p = Append(blkp, set, parm, size);
  if (!p) return -1;
  if (size) std::memcpy(p->value_buf, data, size);
  return 0;
}

GC_PARM_DATAP gc_util_next_parm(GC_PARM_BLKP blk, GC_PARM_DATAP cur) {
  if (!blk || blk->parm_data_size < kHeader) return nullptr;
  GC_PARM_DATA* next = cur ? reinterpret_cast<GC_PARM_DATA*>(cur->value_buf + cur->value_size) : At(blk, 0);
  if (cur && !Inside(blk, cur)) return nullptr;
  return Inside(blk, next) ? next : nullptr;
}

GC_PARM_DATAP gc_util_find_parm(GC_PARM_BLKP blk, unsigned short set, unsigned short parm) {
  for (GC_PARM_DATA* p = gc_util_next_parm(blk, nullptr); p; p = gc_util_next_parm(blk, p))
    if (p->set_ID == set && p->parm_ID == parm) return p;
  return nullptr;
}
}
