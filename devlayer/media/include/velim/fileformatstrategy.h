// File-format strategies: which kind of file stream to create for a name and
// with which data format. CFFSExt decides by the extension; CFFSStd corrects
// that with keywords ("mulaw", "8000", "stereo", ...).
#pragma once
#include "velim/dataformat.h"
#include "velim/enums.h"

class CFileFormatStrategy {
 public:
  virtual ~CFileFormatStrategy() = default;
  virtual bool GetFileFormat(const char* name, FILETYPE* type, CDataFormat* format) = 0;
};

class CFFSExt : public CFileFormatStrategy {
 public:
  bool GetFileFormat(const char* name, FILETYPE* type, CDataFormat* format) override;
  bool SetErrOnUnknownExt(bool on) { m_bErrOnUnknownExt = on; return true; }

 private:
  bool m_bErrOnUnknownExt = true;
};

class CFFSStd : public CFFSExt {
 public:
  static constexpr int kAny = -2;
  static constexpr int kMaxSpecifier = 15;

  CFFSStd() { InitData(); }
  bool GetFileFormat(const char* name, FILETYPE* type, CDataFormat* format) override;
  bool InitData();
  bool SetOverrideFromArg(const char* word);
  bool SetOverridesFromStr(const char* text);
  bool SetOverridesFromCmdLine(int count, const char* const* words);

 private:
  CDataFormat m_Override;
  FILETYPE m_eOverrideType = static_cast<FILETYPE>(kAny);
};
