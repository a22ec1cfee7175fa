// CStreamList: member streams played one after the other as one stream. With
// its expose-segment flag on it presents only the members inside its start
// position and length (tenths across all members), trimmed at both ends.
#pragma once
#include <vector>
#include "velim/stream.h"

class CStreamList : public CStream {
 public:
  CStreamList() = default;

  bool IsFile() const override;
  bool IsPrompt() const override;
  bool IsMemory() const override;
  bool Read(void* buffer, long count, long bufferSize, long* read, bool* endOfStream) override;
  bool Write(const void* buffer, long count, long* written) override;
  bool GetCount(long* count) override;
  bool GetMember(long index, CStream** member) override;
  bool QueryFormat() override;
  bool Close() override;
  // Appends a new reference to the stream.
  virtual bool AddCopy(const CStream& stream);

  bool GetListStream(long index, CStream** member);
  bool GetListCount(long* count) const;
  bool Clear();

 protected:
  ~CStreamList() override;

 private:
  bool ComputeSegment();
  bool SegmentFrom(long first);

  std::vector<CStream*>* m_pMembers = nullptr;
  long m_lReadPos = 0;
  bool m_bSegmentComputed = false;
  long m_lFirstSegMember = 0;
  long m_lSegMemberCount = 0;
  bool m_bReadingStarted = false;
};
