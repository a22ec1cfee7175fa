#include "sound_files.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/crtfile.h"
#include "platform/fdio.h"

namespace sndcvt {

namespace {

namespace crt = plat::crt;

constexpr int kChunkHeaderBytes = 8;
constexpr int64_t kWaveFormatBytes = 18;
constexpr int kWaveHeaderBytes = 46;
constexpr int kHeaderBytesAfterSize = kWaveHeaderBytes - kChunkHeaderBytes;

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }
int Le16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

void Put16(std::string& s, int v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& s, int64_t v) {
  Put16(s, static_cast<int>(v & 0xFFFF));
  Put16(s, static_cast<int>((v >> 16) & 0xFFFF));
}

WaveFormat ParseFormat(const uint8_t* b) {
  WaveFormat f;
  f.tag = Le16(b);
  f.channels = Le16(b + 2);
  f.rate = static_cast<int32_t>(Le32(b + 4));
  f.avgBytesPerSecond = static_cast<int32_t>(Le32(b + 8));
  f.blockAlign = Le16(b + 12);
  f.bits = static_cast<uint16_t>(Le16(b + 14));
  f.extraSize = Le16(b + 16);
  return f;
}

// Reads the body's wave format; a longer body's extra bytes are skipped.
int ReadFormatChunk(int fd, int64_t bodyStart, uint32_t size, WaveFormat& format) {
  uint8_t body[kWaveFormatBytes] = {};
  if (ReadInputBlock(fd, body, std::min<int64_t>(size, kWaveFormatBytes)) != SNDFL_OK) return SNDFL_READ;
  format = ParseFormat(body);
  crt::Seek(fd, static_cast<long>(bodyStart + size), SEEK_SET);
  return SNDFL_OK;
}

int WalkWaveChunks(int fd, InputData& data) {
  uint8_t header[kChunkHeaderBytes + 4];
  if (ReadInputBlock(fd, header, kChunkHeaderBytes) != SNDFL_OK) return SNDFL_READ;
  if (std::memcmp(header, "RIFF", 4) != 0) return SNDFL_NOT_RIFF;
  if (ReadInputBlock(fd, header, 4) != SNDFL_OK) return SNDFL_READ;
  if (std::memcmp(header, "WAVE", 4) != 0) return SNDFL_NOT_WAVE;
  int64_t at = kChunkHeaderBytes + 4;
  for (;;) {
    if (ReadInputBlock(fd, header, kChunkHeaderBytes) != SNDFL_OK) return SNDFL_READ;
    const uint32_t size = Le32(header + 4);
    at += kChunkHeaderBytes;
    if (std::memcmp(header, "fmt ", 4) == 0) {
      if (ReadFormatChunk(fd, at, size, data.format) != SNDFL_OK) return SNDFL_READ;
    } else if (std::memcmp(header, "data", 4) == 0) {
      data.start = at;
      data.length = static_cast<int32_t>(size);
      return SNDFL_OK;
    } else {
      crt::Seek(fd, static_cast<long>(at + size), SEEK_SET);
    }
    at += size;
  }
}

std::string WaveHeader(const SndFlFormat& r, int64_t expectedLength) {
  std::string h = "RIFF";
  Put32(h, expectedLength + kHeaderBytesAfterSize);
  h += "WAVEfmt ";
  Put32(h, kWaveFormatBytes);
  Put16(h, r.formatTag);
  Put16(h, 1);
  Put32(h, r.sampleRate);
  Put32(h, r.sampleRate);  // one byte a sample for every coding, as readers expect
  Put16(h, 1);
  Put16(h, r.bitsPerSample);
  Put16(h, 0);
  h += "data";
  Put32(h, expectedLength);
  return h;
}

}  // namespace

FileHandle::~FileHandle() { Reset(-1); }

void FileHandle::Reset(int fd) {
  if (fd_ >= 0) crt::Close(fd_);
  fd_ = fd;
}

int ReadInputBlock(int fd, uint8_t* buffer, int64_t size) {
  return plat::ReadFull(fd, buffer, static_cast<std::size_t>(size)) == size ? SNDFL_OK : SNDFL_READ;
}

int WriteOutputBytes(int fd, const uint8_t* buffer, int64_t size) {
  return plat::WriteFull(fd, buffer, static_cast<std::size_t>(size)) == size ? SNDFL_OK : SNDFL_WRITE;
}

int OpenInputFile(const char* path, const SndFlFormat& record, FileHandle& file, InputData& data) {
  file.Reset(crt::SOpen(path, crt::kRdOnly | crt::kBinary, crt::kDenyNone, 0));
  if (file.fd() < 0) return SNDFL_OPEN_INPUT;
  switch (record.fileKind) {
    case SNDFL_RAW: {
      const long size = crt::Seek(file.fd(), 0, SEEK_END);
      data.start = 0;
      data.length = static_cast<int32_t>(size);
      data.format.tag = record.formatTag;
      data.format.channels = 1;
      data.format.rate = record.sampleRate;
      data.format.avgBytesPerSecond = record.sampleRate;
      data.format.blockAlign = 1;
      data.format.bits = record.bitsPerSample;
      return SNDFL_OK;
    }
    case SNDFL_WAVE_READ:
      return WalkWaveChunks(file.fd(), data);
    default:
      return SNDFL_UNSUPPORTED;
  }
}

int CreateOutputFile(const char* path, const SndFlFormat& record, int64_t expectedLength,
                     FileHandle& file) {
  file.Reset(crt::SOpen(path, crt::kCreat | crt::kTrunc | crt::kRdWr | crt::kBinary, crt::kDenyNone,
                        crt::kPermRead | crt::kPermWrite));
  if (file.fd() < 0) return SNDFL_CREATE_OUTPUT;
  file.Reset(-1);
  file.Reset(crt::SOpen(path, crt::kRdWr | crt::kBinary, crt::kDenyNone, 0));
  if (file.fd() < 0) return SNDFL_REOPEN_OUTPUT;
  switch (record.fileKind) {
    case SNDFL_RAW:
      return SNDFL_OK;
    case SNDFL_WAVE_KNOWN: {
      const std::string h = WaveHeader(record, expectedLength);
      return WriteOutputBytes(file.fd(), reinterpret_cast<const uint8_t*>(h.data()), kWaveHeaderBytes);
    }
    default:
      return SNDFL_UNSUPPORTED;
  }
}

}  // namespace sndcvt
