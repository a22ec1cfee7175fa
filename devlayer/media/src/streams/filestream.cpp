// CFileStream: lazy opening, the shared descriptor, positioning, read, write.
#include "velim/filestream.h"
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include "fileio.h"
#include "platform/error.h"
#include "platform/fdio.h"
#include "platform/path.h"
#include "velim/errors.h"

// Reads and writes a file through one descriptor that is opened on first use and shared by counted
// holders. OpenWin32Handle adds a holder or changes a read descriptor for a write one, and
// CloseWin32Handle lets go, finishing the file when the last holder leaves. The first Read or
// Write positions the stream through OnRead or OnWrite, which get the data's place from
// LoadFileInfo. The OnFile hooks are where a format with a header writes and reads it; the
// versions here treat the whole file as data.
CFileStream::~CFileStream() {
  while (m_lOpenCount > 0) CloseWin32Handle();
}

// Only stores the name; the file is not touched until something needs the descriptor. The
// terminating null must fit too, so the longest name is kMaxFileName - 1 characters.
bool CFileStream::SetFileName(const char* name, bool forWriting) {
  const size_t len = std::strlen(name);
  if (len >= static_cast<size_t>(kMaxFileName)) {
    ERRSTORE();
    return Err_(9, "Filename '%s is too long. %d is the max.", name, kMaxFileName), false;
  }
  std::memcpy(m_szName, name, len + 1);
  m_bForWriting = forWriting;
  return true;
}

bool CFileStream::OpenDescriptor(bool forWriting) {
  // Writers also get read access, because OpenWin32Handle lets readers share a write descriptor.
  // Truncation is a separate step below, so that appending keeps the contents.
  const int flags = forWriting ? (O_RDWR | O_CREAT) : O_RDONLY;
  // Never a FIFO or device: the opening would hold up the device's thread.
  const int fd = plat::OpenRegularFile(m_szName, flags, plat::kCallerDataFileMode);
  if (fd < 0) {
    plat::SetLastErrorFromErrno();
    ERRSTORE();
    return Win32Err_(6, "CFileStream::OpenWin32Handle, CreateFile(\"%s\")", m_szName), false;
  }
  if (forWriting && !IsAppending() && ::ftruncate(fd, 0) != 0) {
    // errno is saved before close, which could change it.
    plat::SetLastErrorFromErrno();
    ::close(fd);
    ERRSTORE();
    return Win32Err_(7, "CFileStream::OpenWin32Handle, SetEndOfFile(%s)", m_szName), false;
  }
  if (forWriting && !OnFileCreateStart(fd)) {
    ::close(fd);
    // A new file without its header is no file of its kind.
    if (!IsAppending()) ::unlink(m_szName);
    return false;
  }
  m_hFile = fd;
  return true;
}

bool CFileStream::OpenWin32Handle(bool forWriting) {
  // A held descriptor serves the caller if it is open for writing or if only reading is wanted.
  if (m_lOpenCount >= 1 && (m_bHandleForWriting || !forWriting)) {
    ++m_lOpenCount;
    return true;
  }
  // Gives up one hold on the read descriptor before the change. With two holders the count drops
  // to 1, the write descriptor replaces the old one and the count returns to 2; with one holder
  // the old descriptor is closed here.
  CloseWin32Handle();
  if (m_szName[0] == '\0') return ERRSTORE(), Err_(5, "File stream: filename not set"), false;
  // A read descriptor still held elsewhere gives way to the write descriptor.
  const long heldBefore = m_lOpenCount;
  const int oldFd = m_hFile;
  if (!OpenDescriptor(forWriting)) {
    if (heldBefore > 0) m_hFile = oldFd;
    return false;
  }
  if (heldBefore > 0) ::close(oldFd);
  m_lOpenCount = heldBefore + 1;
  m_bHandleForWriting = forWriting;
  return true;
}

bool CFileStream::CloseWin32Handle() {
  if (m_lOpenCount > 0) --m_lOpenCount;
  if (m_lOpenCount > 0 || m_hFile < 0) return true;
  // A header that does not tell what was written leaves a file no reader
  // can trust: it goes.
  if (m_bHandleForWriting && !OnFileCreateEnd(m_hFile, m_lTransferred)) ::unlink(m_szName);
  if (::close(m_hFile) != 0) {
    plat::SetLastErrorFromErrno();
    ERRSTORE();
    Warn_(11, "CFileStream::CloseWin32Handle, GLE=0x%lx", static_cast<unsigned long>(GetLastError()));
  }
  m_bHandleForWriting = false;
  m_hFile = -1;
  m_lTransferred = 0;
  return true;
}

bool CFileStream::LoadFileInfo() {
  // The result is kept, so later questions about offset and size do not open the file again.
  if (m_bInfoLoaded) return true;
  if (!OpenWin32Handle(false)) return false;
  CDataFormat format;
  bool found = false;
  const bool ok = OnFileOpenStart(m_hFile, &m_lDataOffset, &m_lDataSize, &format, &found);
  if (ok) m_bInfoLoaded = found ? SetFormat(format) : true;
  CloseWin32Handle();
  return ok;
}

// A headerless file has nothing to write here. False from this hook makes OpenDescriptor give up
// the opening.
bool CFileStream::OnFileCreateStart(int) { return true; }

bool CFileStream::OnFileCreateEnd(int, long) { return true; }

// The data starts at 0 and spans the file. As no format is found, LoadFileInfo leaves the stream's
// format as it is.
bool CFileStream::OnFileOpenStart(int fd, long* dataOffset, long* dataSize, CDataFormat*, bool* formatFound) {
  *formatFound = false;
  *dataOffset = 0;
  const long size = fileio::Size(fd);
  if (size < 0) return ERRSTORE(), Win32Err_(8, "CFileStream::GetByteCount\"%s\"", m_szName), false;
  *dataSize = size;
  return true;
}

bool CFileStream::GetFileName(char** name, bool* forWriting) {
  *name = m_szName;
  *forWriting = m_bForWriting;
  return true;
}

bool CFileStream::GetFileType(FILETYPE* type) {
  *type = FILETYPE_Raw;
  return true;
}

bool CFileStream::GetBytesOffset(long* offset) {
  if (!LoadFileInfo()) return false;
  *offset = m_lDataOffset;
  return true;
}

bool CFileStream::GetByteCount(long* count) {
  if (!LoadFileInfo()) return false;
  *count = m_lDataSize;
  return true;
}

// A stream meant for writing does not look into the file for its format.
bool CFileStream::QueryFormat() { return m_bForWriting || LoadFileInfo(); }

bool CFileStream::GetLength(long* length, UNITS units) {
  if (units == UNITS_Pages) return CStream::GetLength(length, units);
  long size = 0;
  if (!GetByteCount(&size)) return false;
  // A length set on the stream can shorten the file's but not extend it: 8000 bytes with 12000 set
  // stay 8000.
  if (LengthSet()) {
    long cut = 0;
    if (!CStream::GetLength(&cut, UNITS_Bytes)) return false;
    size = std::min(size, cut);
  }
  return ConvertUnits(size, UNITS_Bytes, length, units);
}

bool CFileStream::Close() { return CloseWin32Handle(); }

bool CFileStream::CopyFrom(const CFileStream& o) {
  CopyAttributes(o);
  CloseWin32Handle();
  std::memcpy(m_szName, o.m_szName, sizeof m_szName);
  m_bHandleForWriting = o.m_bHandleForWriting;
  m_bForWriting = o.m_bForWriting;
  m_bInfoLoaded = o.m_bInfoLoaded;
  m_lDataOffset = o.m_lDataOffset;
  m_lDataSize = o.m_lDataSize;
  // The source's descriptor is not taken over, so the next Read or Write must position this stream
  // anew.
  m_bPositioned = false;
  return true;
}

bool CFileStream::OnRead() {
  m_bPositioned = true;
  m_lTransferred = 0;
  long offset = 0, start = 0, size = 0;
  if (!GetBytesOffset(&offset) || !GetStartPos(&start, UNITS_Bytes) || !GetByteCount(&size)) return false;
  // start counts from the beginning of the data and offset from the beginning of the file. With
  // offset 44, start 1000 and size 8000, the seek goes to 1044 and 7000 bytes remain.
  m_lBytesToRead = size - start;
  if (!OpenWin32Handle(false)) return false;
  if (fileio::Seek(m_hFile, offset + start, SEEK_SET) < 0) {
    ERRSTORE();
    return Win32Err_(1, "CFileStream::OnRead, SetFilePointer(0x%x, 0x%lx)", m_hFile, offset + start), false;
  }
  if (LengthSet() && !GetLength(&m_lBytesToRead, UNITS_Bytes)) return false;
  return true;
}

bool CFileStream::Read(void* buffer, long count, long, long* read, bool* endOfStream) {
  *read = 0;
  if (!m_bPositioned && !OnRead()) return false;
  const long left = m_lBytesToRead - m_lTransferred;
  if (left <= 0) {
    *endOfStream = true;
    return true;
  }
  // With 7000 bytes to read and a count of 4000, the first call gives 4000 and the second 3000
  // with endOfStream set. A read of 0 also ends the stream, in case the file is shorter than
  // expected.
  const long got = fileio::ReadAll(m_hFile, buffer, std::min(left, count));
  if (got < 0) {
    ERRSTORE();
    return Win32Err_(3, "CFileStream::Read(0x%x, 0x%lx, 0x%lx)", m_hFile, reinterpret_cast<unsigned long>(buffer),
                     count), false;
  }
  *read = got;
  m_lTransferred += got;
  *endOfStream = got == 0 || m_lTransferred >= m_lBytesToRead;
  return true;
}

bool CFileStream::OnWrite() {
  m_bPositioned = true;
  m_lTransferred = 0;
  // Opening comes before GetBytesOffset, since the file may not exist until now. LoadFileInfo then
  // shares this descriptor and drops its own hold again.
  if (!OpenWin32Handle(true)) return false;
  long offset = 0;
  if (!GetBytesOffset(&offset)) return false;
  if (fileio::Seek(m_hFile, offset, SEEK_SET) < 0) {
    ERRSTORE();
    return Win32Err_(2, "CFileStream::OnWrite, SetFilePointer(0x%x, 0x%lx)", m_hFile, offset), false;
  }
  return true;
}

bool CFileStream::Write(const void* buffer, long count, long* written) {
  *written = 0;
  if (!m_bPositioned && !OnWrite()) return false;
  // The end is sought before each append, so the bytes go after whatever the file holds by then.
  if (IsAppending() && fileio::Seek(m_hFile, 0, SEEK_END) < 0) {
    ERRSTORE();
    Warn_(10, "CFileStream::Write, SetFilePointer=0xFFFFFFFF, GLE=0x%lx", static_cast<unsigned long>(GetLastError()));
  }
  const long before = fileio::Seek(m_hFile, 0, SEEK_CUR);
  const long put = fileio::WriteAll(m_hFile, buffer, count);
  if (put < 0) {
    // What part of it went is cut again, so that the file holds what was
    // counted and its header can say so.
    const DWORD error = GetLastError();
    if (before >= 0 && ::ftruncate(m_hFile, before) == 0) fileio::Seek(m_hFile, before, SEEK_SET);
    // The truncation and the seek can overwrite the last error, so the write's own error is put
    // back for the report.
    SetLastError(error);
    ERRSTORE();
    return Win32Err_(4, "CFileStream::Write(0x%x 0x%lx, 0x%lx)", m_hFile, reinterpret_cast<unsigned long>(buffer),
                     count), false;
  }
  *written = put;
  // Counts only whole successful writes; CloseWin32Handle hands this total to OnFileCreateEnd.
  m_lTransferred += put;
  return true;
}

bool CTiffFileStream::GetFileType(FILETYPE* type) {
  *type = FILETYPE_TIFF;
  return true;
}
