// CPrompt: IPF id and index of one prompt.
#include "velim/prompt.h"
#include <cstring>
#include "velim/errors.h"
#include "velim/ovglobal.h"

// Holds a prompt as the id of its prompt file and an index into that file. Set refuses an id of
// kPromptIdSize characters or more and then leaves the old index.
bool CPrompt::Set(const char* ipfId, int index) {
  if (std::strlen(ipfId) >= size_t(kPromptIdSize) || !Ovstrcpy(m_szIPFName, ipfId, kPromptIdSize))
    return ERRSTORE(), Err_(1, "Buffer too large. Max=%d IPFName \"%10.10s...\"", kPromptIdSize, ipfId);
  m_iIndex = index;
  return true;
}

bool CPrompt::GetIPFName(char* buffer, int size, int* needed) const {
  return OvCopyString(m_szIPFName, buffer, size, needed);
}

bool CPrompt::Copy(const CPrompt& other) {
  if (!Ovstrcpy(m_szIPFName, other.m_szIPFName, kPromptIdSize))
    return ERRSTORE(), Err_(2, "Buffer too small");
  m_iIndex = other.m_iIndex;
  return true;
}

// Case counts here, although CIPFMgr finds ids without regard to case.
bool CPrompt::CompareEqual(const CPrompt& other) const {
  return m_iIndex == other.m_iIndex && std::strcmp(m_szIPFName, other.m_szIPFName) == 0;
}
