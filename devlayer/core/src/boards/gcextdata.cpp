/*
 * Stores private copies of incoming blocks in one bounded queue per (category, InfoId).
 * SaveInfoBlock appends at the back and drops the oldest block when the queue is full.
 * RetrieveInfoBlock shows the front block without removing it, so a reader moves on by calling
 * DeleteInfoBlock after using the data. The queues own the copies, and a single lock serves all
 * objects of the class.
 */
#include "gcextdata.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "velim/critsec.h"
#include "velim/errors.h"
#include "vendorapi/trace.h"

namespace {

#define EXTSTORE() ErrStore("gcextensiondata", __LINE__)

CStaticCritSec s_lock;

// For the trace's %08lx only; where long is 32 bits, the upper half of a 64-bit pointer is cut
// off.
unsigned long Addr(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

// Returns a malloc copy that the caller must free or store. 'size' is checked input for category
// 3, but for the others it is overwritten with the size found in the block.
void* CopyBlock(int category, int infoId, const void* block, int* size) {
  if (category == CGcExtensionData::kSigInfoCategory) {
    if (*size < 1 || *size > CGcExtensionData::kMaxSigInfo)
      return EXTSTORE(), Err_(21, "SigInfo size in SaveInfoBlock is %d, should be between %d and %d.", *size, 1,
                              CGcExtensionData::kMaxSigInfo), nullptr;
    void* copy = std::malloc(*size);
    if (!copy)
      return EXTSTORE(), Err_(22, "Cannot allocate pchInfo to copy data for SigInfo, InfoId=0x%x", infoId), nullptr;
    return std::memcpy(copy, block, *size);
  }
  uint16_t dataSize;
  // The leading word counts the data bytes after it, so a value of 10 means 12 bytes to copy.
  // Using memcpy avoids any alignment demand on 'block'.
  std::memcpy(&dataSize, block, sizeof dataSize);
  *size = dataSize + 2;
  void* copy = std::malloc(*size);
  if (!copy)
    return EXTSTORE(), Err_(18, "Cannot allocate GC_PARM_BLK to copy the data for ext_id=%d", infoId), nullptr;
  return std::memcpy(copy, block, *size);
}

}  // namespace

CGcExtensionData::~CGcExtensionData() {
  for (auto& [key, queue] : m_store) {
    LogTrace(LOG_ONENTRY, "@Y CGcExtensionData::~CGcExtensionData() removing infoblocks for [%d, %d]\n", key.first,
             key.second);
    // The deque holds plain pointers, so its own destruction would not free the copies.
    for (EXTDATA& e : queue) std::free(e.data);
  }
}

bool CGcExtensionData::SetMaxBlocksToKeep(int count) {
  LogTrace(LOG_ONENTRY, "@Y CGcExtensionData::SetMaxBlocksToKeep(%d)\n", count);
  // The cast also catches negative counts: -1 becomes a huge unsigned value.
  if (static_cast<unsigned>(count) > kMaxBlocksLimit)
    return EXTSTORE(), Err_(1, "%d blocks requested to keep, max is %d", count, kMaxBlocksLimit);
  // A lower limit could leave queues longer than allowed, which SaveInfoBlock answers with error
  // 7.
  if (count < m_maxBlocks)
    return EXTSTORE(), Err_(2, "Current number of blocks to keep is %d, cannot reduce to %d", m_maxBlocks, count);
  m_maxBlocks = count;
  return true;
}

bool CGcExtensionData::SaveInfoBlock(int category, int infoId, const void* block, int size) {
  LogTrace(LOG_ONENTRY, "@Y CGcExtensionData::SaveInfoBlock(%d, %d, 0x%08lx, %d)\n", category, infoId, Addr(block),
           size);
  CCritSecLock lock(s_lock);
  if (!block) return false;
  if (category < 1 || category > 7) return EXTSTORE(), Err_(20, "Unsupported category %d in SaveInfoBlock.", category);
  void* copy = CopyBlock(category, infoId, block, &size);
  if (!copy) return false;
  try {
    std::deque<EXTDATA>& queue = m_store[{category, infoId}];
    if (static_cast<int>(queue.size()) > m_maxBlocks) {
      std::free(copy);
      return EXTSTORE(), Err_(7, "Internal error: %d info blocks in the queue, max=%d", static_cast<int>(queue.size()),
                              m_maxBlocks);
    }
    int dropped = -1;
    if (static_cast<int>(queue.size()) == m_maxBlocks) {
      // Losses add up along the queue. With a limit of 2, saving A, B, C drops A and gives B a
      // count of 1; saving D drops B and gives C a count of 2.
      dropped = queue.front().lost + 1;
      std::free(queue.front().data);
      queue.pop_front();
    }
    queue.push_back({copy, 0, size});
    // Must follow the push: with a limit of 1 the queue is empty until then.
    if (dropped >= 0) queue.front().lost = dropped;
  } catch (const std::exception&) {
    // An exception means the map or queue could not grow, so no queue owns the copy yet.
    std::free(copy);
    return EXTSTORE(), StlErr_(8, "Exception accessing queue in DoSaveInfoBlock (InfoId=0x%x).", infoId);
  }
  return true;
}

bool CGcExtensionData::GetBlockCount(int category, int infoId, int* count) {
  LogTrace(LOG_ONENTRY, "@Y CGcExtensionData::GetBlockCount(%d, %d, 0x%08lx)\n", category, infoId, Addr(count));
  CCritSecLock lock(s_lock);
  *count = 0;
  auto it = m_store.find({category, infoId});
  // An unknown key gives false without storing an error; an emptied queue gives true and 0.
  if (it == m_store.end()) return false;
  *count = static_cast<int>(it->second.size());
  return true;
}

bool CGcExtensionData::RetrieveInfoBlock(int category, int infoId, int* lost, void** data, int* size) {
  LogTrace(LOG_ONENTRY, "@Y CGcExtensionData::RetrieveInfoBlock(%d, %d, 0x%08lx, 0x%08lx)\n", category, infoId,
           Addr(lost), Addr(data));
  CCritSecLock lock(s_lock);
  *data = nullptr;
  auto it = m_store.find({category, infoId});
  if (it == m_store.end())
    return EXTSTORE(), Err_(9, "No blocks with InfoId 0x%x category %d were saved", infoId, category);
  // An emptied queue stays in the map, which is why this case is told apart from an unknown key.
  if (it->second.empty())
    return EXTSTORE(), Err_(10, "No blocks with InfoId 0x%x category %d found", infoId, category);
  *data = it->second.front().data;
  *lost = it->second.front().lost;
  if (size) *size = it->second.front().size;
  return true;
}

bool CGcExtensionData::DeleteInfoBlock(int category, int infoId) {
  LogTrace(LOG_ONENTRY, "@Y CGcExtensionData::DeleteInfoBlock(%d, %d)\n", category, infoId);
  CCritSecLock lock(s_lock);
  auto it = m_store.find({category, infoId});
  if (it == m_store.end())
    return EXTSTORE(), Err_(12, "No blocks with InfoId 0x%x category %d were saved", infoId, category);
  if (it->second.empty())
    return EXTSTORE(), Err_(14, "No blocks with InfoId 0x%x category %d found", infoId, category);
  std::free(it->second.front().data);
  it->second.pop_front();
  return true;
}
