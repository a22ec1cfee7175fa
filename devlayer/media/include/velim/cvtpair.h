// CCvtPair: two converters run one after the other through a middle format.
// The parts are not deleted with the pair (CCvtMgr::Close does that).
#pragma once
#include "velim/converter.h"

class CCvtPair : public CConverter {
 public:
  CCvtPair(CConverter* first, CConverter* second, const CDataFormat& middle);

  bool Reset() override;
  bool IsCompatible(const CDataFormat& from, const CDataFormat& to, bool* ok) override;
  const char* GetName() override;
  bool DoConvert(void* buffer, long inputBytes, long* outputBytes) override;
  bool GetBlockSizes(long* input, long* output) override;
  bool Clone(CConverter** out) override;

  bool GetParts(CConverter** first, CConverter** second) const;
  const CDataFormat& Middle() const { return m_Middle; }

 private:
  CConverter* m_pFirst;
  CConverter* m_pSecond;
  CDataFormat m_Middle;
  char m_szName[256] = {};
};
