// CConverter: one conversion step between two data formats, done in place in
// the caller's buffer (which must hold the larger of input and output).
// Open fixes the formats and the block sizes; a converter with state starts
// from it again at every Open and Reset.
#pragma once
#include "velim/dataformat.h"

// A format field that a converter factory may still choose.
constexpr int kCvtAny = -2;

class CConverter {
 public:
  CConverter() = default;
  virtual ~CConverter() = default;
  CConverter(const CConverter&) = delete;
  CConverter& operator=(const CConverter&) = delete;

  virtual bool Reset() { return true; }
  virtual bool IsCompatible(const CDataFormat& from, const CDataFormat& to, bool* ok) = 0;
  virtual const char* GetName() = 0;
  virtual long ExtraBytes(double /*ratio*/) { return 0; }
  virtual bool DoConvert(void* buffer, long inputBytes, long* outputBytes) = 0;
  virtual bool GetBlockSizes(long* input, long* output) = 0;
  virtual bool Clone(CConverter** out) = 0;

  bool Open(const CDataFormat& from, const CDataFormat& to);
  bool IsOpen() const { return m_bOpen; }
  bool GetInputBlockSize(long* size);
  bool GetOutputBlockSize(long* size);
  bool GetInputFormat(CDataFormat* format);
  bool GetOutputFormat(CDataFormat* format);
  bool OutputBytesFor(long inputBytes, long* out);
  bool InputBytesFor(long outputBytes, long* input, long* output);
  bool OutputAmountFor(long amount, long* out);
  bool InputAmountFor(long amount, long* out);
  bool Convert(void* buffer, long inputBytes, long bufferBytes, long* outputBytes);

 protected:
  const CDataFormat& From() const { return m_From; }
  const CDataFormat& To() const { return m_To; }

 private:
  CDataFormat m_From;
  CDataFormat m_To;
  bool m_bOpen = false;
  long m_lInputBlock = -1;
  long m_lOutputBlock = -1;
};
