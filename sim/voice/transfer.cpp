// Reading and writing along transfer tables.
#include "voice/transfer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "voice/file_io.h"

namespace simboard {
namespace {

constexpr int kMaxTransferEntries = 4096;

// A short write is followed by another, so that a full disk gives its error.
long WriteWhole(int fd, const char* data, long n) {
  long done = 0;
  while (done < n) {
    const long put = fileio::Write(fd, data + done, static_cast<unsigned long>(n - done));
    // An error after some bytes went out is returned as a short count; Write treats that as a
    // failure as well.
    if (put <= 0) return done > 0 ? done : put;
    done += put;
  }
  return done;
}

}  // namespace

// Copies the table entry by entry until IO_EOT or a null link. On false, *out may hold the entries
// copied before the bad one.
bool ReadTransferTable(const DX_IOTT* table, bool allWave, std::vector<TransferEntry>* out) {
  out->clear();
  for (const DX_IOTT* e = table; e;) {
    // Links that loop never reach IO_EOT; this limit ends them.
    if (out->size() == kMaxTransferEntries) return false;
    TransferEntry t;
    uint16_t kind = e->io_type & 0x18;
    if (kind == IO_UIO) t.kind = TransferEntry::UserIo;
    else if (kind == IO_MEM) t.kind = TransferEntry::Memory;
    else if (kind != IO_DEV) return false;
    t.fd = e->io_fhandle;
    t.buffer = e->io_bufp;
    t.offset = e->io_offset;
    t.length = e->io_length;
    t.wave = allWave || (e->io_type & IO_WAV);
    // Memory has no end of its own to find, so it needs an explicit length, where a file may have
    // -1.
    if (t.kind == TransferEntry::Memory && (!t.buffer || t.length < 0)) return false;
    out->push_back(t);
    if (e->io_type & IO_EOT) break;
    e = e->io_type & IO_LINK ? e->io_nextp : e + 1;
  }
  return !out->empty();
}

// *format comes in as the format for plain data and is changed only when the first entry opens.
bool TransferReader::Start(AudioFormat* format, std::string* why) {
  format_ = *format;
  if (!Open(0, why)) return false;
  *format = format_;
  return true;
}

// Makes an entry current and sets its position and limit. An index past the last entry succeeds:
// that is the state in which Read reports the end.
bool TransferReader::Open(size_t index, std::string* why) {
  current_ = index;
  if (index >= entries_.size()) return true;
  TransferEntry& e = entries_[index];
  left_ = e.length;
  memAt_ = e.offset;
  if (e.kind == TransferEntry::UserIo) {
    if (!uio_.u_read) return *why = "no user read routine", false;
    if (uio_.u_seek && e.offset) uio_.u_seek(e.fd, e.offset, 0);
    return true;
  }
  if (e.kind == TransferEntry::Memory) return true;
  long at = e.offset;
  if (e.wave) {
    WaveData w;
    if (!ReadWaveHeader(e.fd, 0, &w, why)) return false;
    // The first Wave entry at index 0 decides the format; a later one must match it, or the
    // caller's format when the first entry is plain.
    if (index == 0) format_ = w.format;
    else if (w.format != format_) return *why = "Wave files of different formats", false;
    // In a Wave file the offset counts audio bytes, not file bytes. With audio at 44, 8000 bytes
    // of it and offset 800, reading starts at 844 with 7200 left; a length of 1000 lowers that to
    // 1000. An offset past the audio leaves 0, so the entry ends at once.
    at = w.dataStart + e.offset;
    long rest = std::max(0L, w.dataLength - e.offset);
    left_ = left_ < 0 ? rest : std::min(left_, rest);
  }
  if (fileio::Seek(e.fd, at, 0) != at) return *why = "cannot seek in file handle " + std::to_string(e.fd), false;
  return true;
}

// Reads once from the current entry, within its limit. 0 means the entry is over and a negative
// count an error; a short count is neither.
long TransferReader::ReadEntry(char* out, long n) {
  TransferEntry& e = entries_[current_];
  if (left_ >= 0) n = std::min(n, left_);
  if (n == 0) return 0;
  long got;
  switch (e.kind) {
    case TransferEntry::Memory:
      std::memcpy(out, e.buffer + memAt_, n);
      memAt_ += n;
      got = n;
      break;
    case TransferEntry::UserIo: got = uio_.u_read(e.fd, out, static_cast<unsigned>(n)); break;
    default: got = fileio::Read(e.fd, out, static_cast<unsigned long>(n)); break;
  }
  if (got > 0 && left_ >= 0) left_ -= got;
  return got;
}

// Keeps reading until 'n' bytes are in, going on to the next entry when one gives 0. The end shows
// only through such a 0: a single 800-byte entry read 160 at a time fills the fifth call without
// *ended, and the sixth returns 0 with it.
size_t TransferReader::Read(char* out, size_t n, bool* ended, bool* failed) {
  size_t done = 0;
  while (done < n && current_ < entries_.size()) {
    long got = ReadEntry(out + done, static_cast<long>(n - done));
    if (got < 0) {
      *failed = true;
      // Bytes read before the error still count and are returned along with *failed.
      return done;
    }
    done += static_cast<size_t>(got);
    if (got == 0) {
      std::string why;
      if (current_ + 1 >= entries_.size()) {
        current_ = entries_.size();
      } else if (!Open(current_ + 1, &why)) {
        *failed = true;
        return done;
      }
    }
  }
  *ended = current_ >= entries_.size();
  return done;
}

// Memory is never read ahead: the application may still be filling it. How
// far the others are read ahead is the play feed's choice.
long TransferReader::ReadAhead(char* out, long n) {
  // CurrentKind is also Memory past the last entry, so this test keeps ReadEntry from indexing
  // beyond the table.
  if (CurrentKind() == TransferEntry::Memory) return 0;
  return ReadEntry(out, n);
}

// Moves the file position back and raises the limit by the same amount, so the two stay in step.
// If 4000 bytes were read ahead and 1500 played, PlayFeed::Close gives back 2500.
void TransferReader::Unread(long n) {
  if (CurrentKind() != TransferEntry::File || n <= 0) return;
  fileio::Seek(entries_[current_].fd, -n, 1);
  if (left_ >= 0) left_ += n;
}

bool TransferWriter::Start(const AudioFormat& format) {
  format_ = format;
  return Open(0);
}

// Must follow the failed call directly, before another call can change errno. It returns false so
// that Open can return it as its own result.
bool TransferWriter::FileFailed() {
  fileFailure_ = std::strerror(errno);
  return false;
}

bool TransferWriter::Open(size_t index) {
  current_ = index;
  written_ = 0;
  if (index >= entries_.size()) return true;
  TransferEntry& e = entries_[index];
  left_ = e.length;
  memAt_ = e.offset;
  if (e.kind == TransferEntry::UserIo) {
    if (!uio_.u_write) return false;
    if (uio_.u_seek && e.offset) uio_.u_seek(e.fd, e.offset, 0);
    return true;
  }
  if (e.kind == TransferEntry::Memory) return true;
  if (fileio::Seek(e.fd, e.offset, 0) != e.offset) return FileFailed();
  // The header goes out with length 0 to take up its place before the audio; Finish writes it
  // again with the real length.
  return !e.wave || WriteWaveHeader(e.fd, e.offset, format_, 0) || FileFailed();
}

// Splits the data over the entries, going to the next as soon as one's length is used up. An entry
// of length 0 is passed over without a write.
size_t TransferWriter::Write(const char* data, size_t n, bool* full, bool* failed) {
  size_t done = 0;
  while (done < n && current_ < entries_.size()) {
    TransferEntry& e = entries_[current_];
    long want = static_cast<long>(n - done);
    if (left_ >= 0) want = std::min(want, left_);
    long put = 0;
    if (want > 0) {
      switch (e.kind) {
        case TransferEntry::Memory:
          std::memcpy(e.buffer + memAt_, data + done, want);
          memAt_ += want;
          put = want;
          break;
        case TransferEntry::UserIo: put = uio_.u_write(e.fd, const_cast<char*>(data + done), static_cast<unsigned>(want)); break;
        default: put = WriteWhole(e.fd, data + done, want); break;
      }
      // The error text is taken for a short write too, since WriteWhole hides the error behind its
      // count.
      if (put < want && e.kind == TransferEntry::File) FileFailed();
      if (put < 0) {
        *failed = true;
        return done;
      }
    }
    done += static_cast<size_t>(put);
    written_ += put;
    if (left_ >= 0) left_ -= put;
    if (left_ == 0) {
      // Finish must come before Open, which moves current_ on and resets written_, both needed for
      // the header.
      Finish();
      if (!Open(current_ + 1)) {
        *failed = true;
        return done;
      }
    } else if (put < want) {
      *failed = true;
      return done;
    }
  }
  *full = current_ >= entries_.size();
  return done;
}

// Write calls this for entries it fills; one that is still open when the record stops needs a call
// from outside. Past the last entry it does nothing.
void TransferWriter::Finish() {
  if (current_ >= entries_.size()) return;
  TransferEntry& e = entries_[current_];
  if (e.kind == TransferEntry::File && e.wave) WriteWaveHeader(e.fd, e.offset, format_, written_);
}

}  // namespace simboard
