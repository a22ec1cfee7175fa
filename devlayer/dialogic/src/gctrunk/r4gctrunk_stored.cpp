// CR4GcTrunk: the parameter blocks kept in the trunk's extension store:
// their count, the oldest one as the current block, its removal and the
// number of blocks dropped ahead of it.
#include <algorithm>
#include <cstring>

#include "gcinternal.h"
#include "r4gctrunk.h"

namespace {

enum class Key { kIndex, kCrn, kService };
// Marks a request the category does not offer. It must differ from each real REGID, because RowOf
// compares against this column too.
constexpr REGID kNone = static_cast<REGID>(-1);

struct StoredRow {
  int category;
  Key key;
  REGID count, retrieve, remove, overflow;  // kNone: none
};
// One row ties the REGIDs of a category together, so a handler needs only the REGID of its call to
// find the category and the kind of key.
constexpr StoredRow kStored[] = {
    {1, Key::kIndex, REGID_R4GcParmBlkCount, REGID_R4GcRetrieveLastParmBlk, REGID_R4GcDeleteLastParmBlk, kNone},
    {2, Key::kService, REGID_R4GcServiceRequestBlkCount, REGID_R4GcRetrieveLastServiceRequestBlk,
     REGID_R4GcDeleteLastServiceRequestBlk, kNone},
    {3, Key::kIndex, REGID_R4GcQueuedSigInfoBlkCount, REGID_R4GcRetrieveLastQueuedSigInfoBlk,
     REGID_R4GcDeleteLastQueuedSigInfoBlk, REGID_R4GcQueuedSigInfoBlkOverflow},
    {4, Key::kCrn, REGID_R4GcQueuedOfferedBlkCount, REGID_R4GcRetrieveLastQueuedOfferedBlk,
     REGID_R4GcDeleteLastQueuedOfferedBlk, REGID_R4GcQueuedOfferedBlkOverflow},
    {5, Key::kCrn, REGID_R4GcQueuedCallInfoBlkCount, REGID_R4GcRetrieveLastQueuedCallInfoBlk,
     REGID_R4GcDeleteLastQueuedCallInfoBlk, REGID_R4GcQueuedCallInfoBlkOverflow},
    {6, Key::kCrn, REGID_R4GcQueuedAnsweredBlkCount, REGID_R4GcRetrieveLastQueuedAnsweredBlk,
     REGID_R4GcDeleteLastQueuedAnsweredBlk, REGID_R4GcQueuedAnsweredBlkOverflow},
    {7, Key::kCrn, REGID_R4GcQueuedConnectedBlkCount, REGID_R4GcRetrieveLastQueuedConnectedBlk,
     REGID_R4GcDeleteLastQueuedConnectedBlk, REGID_R4GcQueuedConnectedBlkOverflow},
};

// Each REGID in StoredParms also appears in kStored, so the fallback is not reached from there. A
// REGID added to StoredParms alone would silently work on category 1.
const StoredRow& RowOf(REGID id) {
  for (const StoredRow& r : kStored)
    if (id == r.count || id == r.retrieve || id == r.remove || id == r.overflow) return r;
  return kStored[0];
}

}  // namespace

// The table is static, so the returned span stays valid. Removal rows take no index, as their key
// is the value being set or comes from the trunk. SigInfo is fetched through kGetBin, the other
// blocks through kGetInt.
std::span<const GcParmRow> CR4GcTrunk::StoredParms() {
  static const GcParmRow rows[] = {
      {REGID_R4GcParmBlkCount, kGetInt, 1, &CR4GcTrunk::StoredCount},
      {REGID_R4GcRetrieveLastParmBlk, kGetInt, 1, &CR4GcTrunk::StoredRetrieve},
      {REGID_R4GcDeleteLastParmBlk, kSetInt, 0, &CR4GcTrunk::StoredDelete},
      {REGID_R4GcServiceRequestBlkCount, kGetInt, 0, &CR4GcTrunk::StoredCount},
      {REGID_R4GcRetrieveLastServiceRequestBlk, kGetInt, 0, &CR4GcTrunk::StoredRetrieve},
      {REGID_R4GcDeleteLastServiceRequestBlk, kSetInt, 0, &CR4GcTrunk::StoredDelete},
      {REGID_R4GcQueuedSigInfoBlkCount, kGetInt, 1, &CR4GcTrunk::StoredCount},
      {REGID_R4GcRetrieveLastQueuedSigInfoBlk, kGetBin, 1, &CR4GcTrunk::StoredSigInfo},
      {REGID_R4GcDeleteLastQueuedSigInfoBlk, kSetInt, 0, &CR4GcTrunk::StoredDelete},
      {REGID_R4GcQueuedSigInfoBlkOverflow, kGetInt, 1, &CR4GcTrunk::StoredOverflow},
      {REGID_R4GcQueuedOfferedBlkCount, kGetInt, 0, &CR4GcTrunk::StoredCount},
      {REGID_R4GcRetrieveLastQueuedOfferedBlk, kGetInt, 0, &CR4GcTrunk::StoredRetrieve},
      {REGID_R4GcDeleteLastQueuedOfferedBlk, kSetInt, 0, &CR4GcTrunk::StoredDelete},
      {REGID_R4GcQueuedOfferedBlkOverflow, kGetInt, 0, &CR4GcTrunk::StoredOverflow},
      {REGID_R4GcQueuedCallInfoBlkCount, kGetInt, 0, &CR4GcTrunk::StoredCount},
      {REGID_R4GcRetrieveLastQueuedCallInfoBlk, kGetInt, 0, &CR4GcTrunk::StoredRetrieve},
      {REGID_R4GcDeleteLastQueuedCallInfoBlk, kSetInt, 0, &CR4GcTrunk::StoredDelete},
      {REGID_R4GcQueuedCallInfoBlkOverflow, kGetInt, 0, &CR4GcTrunk::StoredOverflow},
      {REGID_R4GcQueuedAnsweredBlkCount, kGetInt, 0, &CR4GcTrunk::StoredCount},
      {REGID_R4GcRetrieveLastQueuedAnsweredBlk, kGetInt, 0, &CR4GcTrunk::StoredRetrieve},
      {REGID_R4GcDeleteLastQueuedAnsweredBlk, kSetInt, 0, &CR4GcTrunk::StoredDelete},
      {REGID_R4GcQueuedAnsweredBlkOverflow, kGetInt, 0, &CR4GcTrunk::StoredOverflow},
      {REGID_R4GcQueuedConnectedBlkCount, kGetInt, 0, &CR4GcTrunk::StoredCount},
      {REGID_R4GcRetrieveLastQueuedConnectedBlk, kGetInt, 0, &CR4GcTrunk::StoredRetrieve},
      {REGID_R4GcDeleteLastQueuedConnectedBlk, kSetInt, 0, &CR4GcTrunk::StoredDelete},
      {REGID_R4GcQueuedConnectedBlkOverflow, kGetInt, 0, &CR4GcTrunk::StoredOverflow},
  };
  return rows;
}

// The key of a stored-block request: the index or the value where the
// category takes one, the pending service request or the current call.
int CR4GcTrunk::StoredKey(const GcParmCall& call) const {
  // R4GcParmBlkCount with index 5 gives key 5. R4GcDeleteLastParmBlk has no output pointer, so its
  // value is used, and setting 5 also gives key 5. With Key::kCrn a script cannot choose: it
  // reaches only the blocks of the current call.
  switch (RowOf(call.id).key) {
    case Key::kService: return static_cast<int>(m_pendingService);
    case Key::kCrn: return static_cast<int>(m_crn);
    default: return call.outInt || call.bin ? call.Index() : call.intValue;
  }
}

bool CR4GcTrunk::StoredCount(GcParmCall& call) {
  if (!m_ext.GetBlockCount(RowOf(call.id).category, StoredKey(call), call.outInt)) return *call.outInt = 0, false;
  return true;
}

bool CR4GcTrunk::StoredRetrieve(GcParmCall& call) {
  // The previous block is let go before the store is asked, so a failed retrieve does not bring it
  // back; the result is then -1.
  DeleteParmBlock();
  void* data = nullptr;
  if (!m_ext.RetrieveInfoBlock(RowOf(call.id).category, StoredKey(call), call.outInt, &data))
    return *call.outInt = -1, false;
  m_parmBlock = static_cast<GC_PARM_BLK*>(data);
  // The flag keeps ownership with the store: inserts forget this block instead of extending it,
  // and R4GcExtension and R4GcDeleteParmBlk refuse it.
  m_borrowedBlock = true;
  return true;
}

bool CR4GcTrunk::StoredDelete(GcParmCall& call) {
  const int category = RowOf(call.id).category;
  // Only category 1 gives up the current block up front, even one the script is still building.
  // For the other categories a block of the trunk's own survives the removal.
  if (category == 1) {
    if (!m_borrowedBlock) DeleteParmBlock();
    m_parmBlock = nullptr;
    m_curParm = nullptr;
  }
  const bool borrowed = m_borrowedBlock;
  if (!m_ext.DeleteInfoBlock(category, StoredKey(call))) return false;
  // The block removed may be the one the trunk was reading.
  if (borrowed) m_parmBlock = nullptr, m_borrowedBlock = false, m_curParm = nullptr;
  return true;
}

// Asks the store as StoredRetrieve does but ignores the block, so the count of dropped blocks can
// be read without disturbing the current block.
bool CR4GcTrunk::StoredOverflow(GcParmCall& call) {
  void* data = nullptr;
  if (!m_ext.RetrieveInfoBlock(RowOf(call.id).category, StoredKey(call), call.outInt, &data))
    return *call.outInt = -1, false;
  return true;
}

// A SigInfo block is raw bytes: copied out, never made the current block.
bool CR4GcTrunk::StoredSigInfo(GcParmCall& call) {
  *call.length = kGcInfoSize;
  // A length query leaves the operation open, so that the call which fetches the bytes can
  // complete it.
  if (call.size == 0) return call.completesItself = true, true;
  void* data = nullptr;
  int lost = 0, size = 0;
  if (!m_ext.RetrieveInfoBlock(3, call.Index(), &lost, &data, &size)) return false;
  // The smallest of three sizes bounds the copy: the caller's buffer, the fixed SigInfo size and
  // the bytes stored. With a buffer of 100 and 40 bytes stored, at most 40 are copied.
  std::memcpy(call.bin, data, static_cast<size_t>(std::min({call.size, kGcInfoSize, size})));
  return true;
}
