// Copies of the extension and signalling blocks that arrive with a GlobalCall
// trunk's board events, kept per (category, InfoId) oldest first until the
// client reads them through the trunk's parameters.
#pragma once
#include <deque>
#include <map>
#include <utility>

struct EXTDATA {
  void* data;  // owned copy, freed with free()
  int lost;    // blocks of the key dropped ahead of this one
  int size;    // bytes of the copy
};

class CGcExtensionData {
 public:
  static constexpr int kMaxBlocksLimit = 256;
  static constexpr int kSigInfoCategory = 3;
  static constexpr int kMaxSigInfo = 1023;

  CGcExtensionData() = default;
  virtual ~CGcExtensionData();
  CGcExtensionData(const CGcExtensionData&) = delete;
  CGcExtensionData& operator=(const CGcExtensionData&) = delete;

  // Raises the length limit of every queue (never lowers it).
  bool SetMaxBlocksToKeep(int count);
  // Category 3: 'size' raw bytes; others: a GC_PARM_BLK (size word + data).
  bool SaveInfoBlock(int category, int infoId, const void* block, int size);
  bool GetBlockCount(int category, int infoId, int* count);
  // The oldest block and, when asked for, its size in bytes; it stays
  // stored (valid until deleted).
  bool RetrieveInfoBlock(int category, int infoId, int* lost, void** data, int* size = nullptr);
  bool DeleteInfoBlock(int category, int infoId);

 private:
  using Key = std::pair<int, int>;
  int m_maxBlocks = 1;
  std::map<Key, std::deque<EXTDATA>> m_store;
};
