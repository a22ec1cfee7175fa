// CWaveFileStream: RIFF WAVE header parsing and writing.
#include <algorithm>
#include <cstring>
#include <unistd.h>
#include "fileio.h"
#include "riff.h"
#include "velim/errors.h"
#include "velim/filestream.h"

namespace {

// Reads and writes the RIFF header of wave files. Opening an existing file finds the RIFF, fmt and
// data chunks in turn and reports where the audio lies and in what format. Creating one writes the
// same chunks with placeholder sizes, as the amount of audio is not yet known, and OnFileCreateEnd
// replaces both sizes with the real ones. m_bHeaderCreated links the two paths: it tells
// OnFileOpenStart to use the header just written instead of parsing the file.
constexpr uint32_t kRiffPlaceholder = 0xAABBCCDD;
constexpr uint32_t kDataPlaceholder = 0x11223344;

// pwrite takes its own offset and leaves the file position alone, unlike PatchSize, which seeks.
bool PutChunkHead(int fd, const char* id, uint32_t size, long at) {
  unsigned char head[8];
  std::memcpy(head, id, 4);
  riff::PutLE32(head + 4, size);
  return ::pwrite(fd, head, sizeof head, at) == static_cast<ssize_t>(sizeof head);
}

bool PatchSize(int fd, long at, uint32_t value, int seekCode, int writeCode) {
  if (fileio::Seek(fd, at, SEEK_SET) < 0) return ERRSTORE(), Win32Err_(seekCode, "Cannot position file handle."), false;
  unsigned char bytes[4];
  riff::PutLE32(bytes, value);
  if (fileio::WriteAll(fd, bytes, 4) != 4) return ERRSTORE(), Win32Err_(writeCode, "Cannot write file size."), false;
  return true;
}

}  // namespace

bool CWaveFileStream::GetFileType(FILETYPE* type) {
  *type = FILETYPE_Wave;
  return true;
}

bool CWaveFileStream::OnFileOpenStart(int fd, long* dataOffset, long* dataSize, CDataFormat* format,
                                      bool* formatFound) {
  *formatFound = false;
  if (m_bHeaderCreated) {
    *dataOffset = m_lDataPos;
    *dataSize = 0;
    return true;
  }
  char* name = nullptr;
  bool forWriting = false;
  GetFileName(&name, &forWriting);
  const long fileSize = fileio::Size(fd);
  if (fileSize < 0) return ERRSTORE(), Err_(1, "File wave open failed '%s'", name), false;
  riff::Chunk riffChunk{}, fmt{}, data{};
  if (!riff::Find(fd, 0, fileSize, "RIFF", "WAVE", &riffChunk)) {
    ERRSTORE();
    return Err_(3, "File wave seek failed '%s' mmioDescend 1: The file is not a valid wave file", name), false;
  }
  // A size field beyond the end of the file (an unfinished recording) is cut to the file.
  const long formEnd = std::min(riffChunk.end, fileSize);
  // Skips the four-byte form type WAVE, after which the first chunk begins.
  const long firstChunk = riffChunk.dataPos + 4;
  if (!riff::Find(fd, firstChunk, formEnd, "fmt ", nullptr, &fmt)) {
    ERRSTORE();
    return Err_(4, "File wave seek failed '%s' mmioDescend 2: The file is not a valid wave file", name), false;
  }
  WAVEFORMATEX wf{};
  // A fmt chunk of 16 bytes has no cbSize field. wf starts zeroed, so cbSize stays 0 and the check
  // below holds with 16 == 16 + 0; longer chunks must match the extra size they state.
  const long want = std::min<long>(fmt.size, sizeof wf);
  const ssize_t got = ::pread(fd, &wf, static_cast<size_t>(want), fmt.dataPos);
  if (got < 0 || static_cast<long>(fmt.size) != got + wf.cbSize) {
    ERRSTORE();
    return Err_(5, "File wave read failed '%s' mmioRead: The wave file is corrupt", name), false;
  }
  if (fmt.end > formEnd) {
    ERRSTORE();
    return Err_(6, "File wave seek failed '%s' mmioAscend: The wave file is corrupt", name), false;
  }
  if (!riff::Find(fd, fmt.end, formEnd, "data", nullptr, &data)) {
    ERRSTORE();
    return Err_(7, "File wave seek failed '%s' mmioDescend 3. The wave file is corrupt", name), false;
  }
  *dataOffset = data.dataPos;
  *dataSize = std::min<long>(data.size, fileSize - data.dataPos);
  *formatFound = format->SetWaveFormat(wf);
  return *formatFound;
}

bool CWaveFileStream::OnFileCreateStart(int fd) {
  m_bHeaderCreated = true;
  CDataFormat format;
  WAVEFORMATEX wf{};
  if (!GetFormat(&format) || !format.GetWaveFormat(&wf)) return false;
  char* name = nullptr;
  bool forWriting = false;
  GetFileName(&name, &forWriting);
  if (!PutChunkHead(fd, "RIFF", kRiffPlaceholder, 0) || ::pwrite(fd, "WAVE", 4, 8) != 4) {
    ERRSTORE();
    return Win32Err_(9, "mmioCreateChunk(%s) failed with Result=%d", name, -1), false;
  }
  m_lRiffDataPos = 12;
  const long fmtSize = static_cast<long>(sizeof wf) + wf.cbSize;
  if (!PutChunkHead(fd, "fmt ", static_cast<uint32_t>(fmtSize), 12)) {
    ERRSTORE();
    return Win32Err_(10, "mmioCreateChunk(%s) failed with Result=%d", name, -1), false;
  }
  const ssize_t put = ::pwrite(fd, &wf, sizeof wf, 20);
  if (put != static_cast<ssize_t>(sizeof wf)) {
    ERRSTORE();
    return Win32Err_(11, "mmioWrite(%s) failed with %d != %d", name, static_cast<int>(put), static_cast<int>(fmtSize)),
           false;
  }
  // An odd chunk size is followed by a pad byte, as RIFF chunks start at even offsets. A fmtSize
  // of 18 puts the data head at 38 and the audio at 46; 19 would put the head at 40.
  const long dataHead = 20 + fmtSize + (fmtSize & 1);
  if (!PutChunkHead(fd, "data", kDataPlaceholder, dataHead)) {
    ERRSTORE();
    return Win32Err_(13, "mmioCreateChunk(%s) failed with Result=%d", name, -1), false;
  }
  m_lDataPos = dataHead + 8;
  return true;
}

bool CWaveFileStream::OnFileCreateEnd(int fd, long bytesWritten) {
  if (!m_bHeaderCreated) return true;
  // The data size field lies four bytes before the audio. The RIFF size counts what follows its
  // own eight-byte head: 1000 bytes of audio at offset 46 give 1000 + 46 - 8 = 1038, written at
  // offset 4.
  return PatchSize(fd, m_lDataPos - 4, static_cast<uint32_t>(bytesWritten), 14, 15) &&
         PatchSize(fd, m_lRiffDataPos - 8, static_cast<uint32_t>(bytesWritten + m_lDataPos - 8), 16, 17);
}
