// CStream: the reference-counted shape in which the device layer moves audio,
// fax pages and text. Streams are created, copied and released only through
// CStreamMgr; a copy is one more reference to the same object. Counts are
// bytes of the stream's own format; end of stream is a flag beside success.
// A stream and its copies are used by one thread at a time (the buffered
// stream locks its own data).
#pragma once
#include "velim/dataformat.h"
#include "velim/enums.h"

class CPrompt;

// Callbacks through which the owner of a buffered stream learns of reads and
// writes; the answers become the results of Read and Write.
class CStreamMonitor {
 public:
  CStreamMonitor() = default;
  virtual ~CStreamMonitor() = default;
  virtual bool AfterRead(bool ok) { return ok; }
  virtual bool AfterWrite(bool ok) { return ok; }
  virtual bool OnIdle() { return true; }

  bool SetContext(long context) { m_lContext = context; return true; }
  bool GetContext(long* context) const { *context = m_lContext; return true; }

 private:
  long m_lContext = 0;
};

class CStream {
 public:
  CStream(const CStream&) = delete;
  CStream& operator=(const CStream&) = delete;

  virtual bool IsFile() const { return false; }
  virtual bool IsPrompt() const { return false; }
  virtual bool IsMemory() const { return false; }
  virtual bool IsRawFile() const { return false; }
  virtual bool Read(void* buffer, long count, long bufferSize, long* read, bool* endOfStream);
  virtual bool Write(const void* buffer, long count, long* written);
  virtual bool GetBufferDataSize(long* size);
  virtual bool GetBufferFreeSize(long* size);
  virtual bool GetLastBufferReadInfo(long* position, long* count, unsigned long* time);
  virtual bool IsEndOfStream();
  virtual bool GetTotalWrittenCount(long* count);
  virtual bool GetTotalReadCount(long* count);
  virtual bool SetBufferSize(long size);
  virtual bool SetMonitor(CStreamMonitor* monitor);
  virtual bool SetEndOfStream();
  virtual bool ClearEndOfStream();
  virtual bool ClearBuffer();
  virtual bool ResetBuffer();
  virtual bool GetLength(long* length, UNITS units);
  virtual bool GetFileName(char** name, bool* forWriting);
  virtual bool GetFileType(FILETYPE* type);
  virtual bool GetBytesOffset(long* offset);
  virtual bool GetByteCount(long* count);
  virtual bool GetPrompt(CPrompt* prompt);
  virtual bool GetCount(long* count);
  // Member 0 of a single stream is the stream itself (no new reference).
  virtual bool GetMember(long index, CStream** member);
  virtual bool QueryFormat() { return true; }
  // Runs once, at the last release, before the object is destroyed.
  virtual bool Close() { return true; }

  bool GetFormat(CDataFormat* format);
  bool SetFormat(const CDataFormat& format);
  bool SetStartPos(long position, UNITS units);
  bool GetStartPos(long* position, UNITS units);
  bool SetLength(long length, UNITS units);
  bool LengthSet() const { return m_bLengthSet; }
  bool SetAppend(bool append);
  bool IsAppending() const { return m_bAppending; }
  bool IsAppending(bool* appending) const { *appending = m_bAppending; return true; }
  bool SetPageBreak(bool on) { m_bPageBreak = on; return true; }
  bool GetPageBreak(bool* on) const { *on = m_bPageBreak; return true; }
  bool SetExposeSegment(bool on) { m_bExposeSegment = on; return true; }
  bool GetExposeSegment(bool* on) const { *on = m_bExposeSegment; return true; }
  bool IsFile(bool* answer) const { *answer = IsFile(); return true; }
  bool IsPrompt(bool* answer) const { *answer = IsPrompt(); return true; }
  bool IsMemory(bool* answer) const { *answer = IsMemory(); return true; }
  bool ConvertUnits(long value, UNITS from, long* out, UNITS to);
  // Format, start, length and flags; never the reference count or monitor.
  bool CopyAttributes(const CStream& other);
  bool AddRef(CStream** out);
  bool Release();
  long RefCount() const { return m_lRefCount; }

 protected:
  CStream() = default;
  virtual ~CStream() = default;

  CStreamMonitor* Monitor() const { return m_pMonitor; }
  void StoreMonitor(CStreamMonitor* monitor) { m_pMonitor = monitor; }

 private:
  CDataFormat m_Format;
  UNITS m_eStartUnits = UNITS_Undefined;
  UNITS m_eLengthUnits = UNITS_Undefined;
  long m_lStartPos = 0;
  long m_lLength = 0;
  bool m_bFormatQueried = false;
  bool m_bLengthSet = false;
  bool m_bFormatKnown = false;
  bool m_bAppending = false;
  bool m_bExposeSegment = true;
  bool m_bPageBreak = true;
  long m_lRefCount = 1;
  CStreamMonitor* m_pMonitor = nullptr;
};
