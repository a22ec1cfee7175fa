// File streams: a CStream bound to a path. Nothing touches the disk until the
// first read, write, byte-offset, byte-count or (for reading) format request.
// One file descriptor is shared by the stream's holders (open count); the
// hooks let a subclass place the audio inside the file and write a header.
#pragma once
#include "velim/stream.h"

constexpr int kMaxFileName = 260;

class CFileStream : public CStream {
 public:
  bool IsFile() const override { return true; }
  bool IsMemory() const override { return true; }
  bool Read(void* buffer, long count, long bufferSize, long* read, bool* endOfStream) override;
  bool Write(const void* buffer, long count, long* written) override;
  bool GetLength(long* length, UNITS units) override;
  bool GetFileName(char** name, bool* forWriting) override;
  bool GetFileType(FILETYPE* type) override;
  bool GetBytesOffset(long* offset) override;
  bool GetByteCount(long* count) override;
  bool QueryFormat() override;
  bool Close() override;

  bool SetFileName(const char* name, bool forWriting);
  bool OpenWin32Handle(bool forWriting);
  bool CloseWin32Handle();
  bool LoadFileInfo();
  bool CopyFrom(const CFileStream& other);
  // Holders of the descriptor (0 when the file is closed).
  long OpenCount() const { return m_lOpenCount; }

 protected:
  CFileStream() = default;
  ~CFileStream() override;

  // The file has just been opened (and emptied unless appending) for writing.
  virtual bool OnFileCreateStart(int fd);
  // A descriptor opened for writing is about to be closed; result ignored.
  virtual bool OnFileCreateEnd(int fd, long bytesWritten);
  // Finds the audio: the base takes the whole file and no format.
  virtual bool OnFileOpenStart(int fd, long* dataOffset, long* dataSize, CDataFormat* format,
                               bool* formatFound);

 private:
  bool OnRead();
  bool OnWrite();
  bool OpenDescriptor(bool forWriting);

  char m_szName[kMaxFileName] = {};
  long m_lOpenCount = 0;
  bool m_bHandleForWriting = false;
  bool m_bPositioned = false;
  bool m_bForWriting = false;
  int m_hFile = -1;
  long m_lBytesToRead = 0;
  long m_lTransferred = 0;
  bool m_bInfoLoaded = false;
  long m_lDataOffset = 0;
  long m_lDataSize = -1;
};

// Headerless audio; the only kind that can append.
class CRawFileStream : public CFileStream {
 public:
  CRawFileStream() = default;
  bool IsRawFile() const override { return true; }
};

// TIFF fax files, moved as plain bytes.
class CTiffFileStream : public CFileStream {
 public:
  CTiffFileStream() = default;
  bool GetFileType(FILETYPE* type) override;
};

// RIFF WAVE files: the header is parsed on the first information request and
// written when the file is created; the sizes are patched at close.
class CWaveFileStream : public CFileStream {
 public:
  CWaveFileStream() = default;
  bool GetFileType(FILETYPE* type) override;

 protected:
  bool OnFileCreateStart(int fd) override;
  bool OnFileCreateEnd(int fd, long bytesWritten) override;
  bool OnFileOpenStart(int fd, long* dataOffset, long* dataSize, CDataFormat* format,
                       bool* formatFound) override;

 private:
  bool m_bHeaderCreated = false;
  long m_lDataPos = 0;
  long m_lRiffDataPos = 0;
};
