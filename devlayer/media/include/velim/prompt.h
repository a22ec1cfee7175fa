// CPrompt: one recorded prompt, named by an IPF id and a 1-based index.
#pragma once

constexpr int kPromptIdSize = 32;  // terminator included

class CPrompt {
 public:
  CPrompt() = default;
  virtual ~CPrompt() { m_szIPFName[0] = '\0'; m_iIndex = -1; }

  // Fails (error 1) for an id of 32 characters or more; nothing changes then.
  bool Set(const char* ipfId, int index);
  const char* GetIPFName() const { return m_szIPFName; }
  bool GetIPFName(char* buffer, int size, int* needed) const;
  int GetIndex() const { return m_iIndex; }
  bool GetIndex(int* index) const { *index = m_iIndex; return true; }
  bool Copy(const CPrompt& other);
  // Ids compared byte for byte (case counts).
  bool CompareEqual(const CPrompt& other) const;

 private:
  char m_szIPFName[kPromptIdSize] = {};
  int m_iIndex = -1;
};
