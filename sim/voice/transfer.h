// Transfer tables: where a play's bytes come from and a record's go to.
// Entries are files (voice-library handles), memory or the user's I/O
// routines; they are followed by IO_CONT (the next array entry), IO_LINK
// (io_nextp) or end with IO_EOT. The entries are copied when the function
// starts; files are read from io_offset for io_length bytes (-1: to the end).
#pragma once
#include <string>
#include <vector>

#include "voice/format.h"
#include "voice/wave_file.h"

namespace simboard {

struct TransferEntry {
  enum Kind { File, Memory, UserIo } kind = File;
  int fd = -1;
  char* buffer = nullptr;
  long offset = 0;
  long length = -1;
  bool wave = false;
};

// False for a table that is null, loops or names an unknown kind of entry.
bool ReadTransferTable(const DX_IOTT* table, bool allWave, std::vector<TransferEntry>* out);

class TransferReader {
 public:
  TransferReader(std::vector<TransferEntry> entries, DX_UIO uio) : entries_(std::move(entries)), uio_(uio) {}
  // Opens the first entry; a Wave entry sets *format from its header.
  bool Start(AudioFormat* format, std::string* why);
  // Up to 'n' bytes; *ended after the last entry, *failed on a read error.
  size_t Read(char* out, size_t n, bool* ended, bool* failed);
  // Up to 'n' bytes of the current entry when it is a file or the user's
  // routines, never moving on to the next entry: 0 at its end or on a memory
  // entry, -1 when the read fails.
  long ReadAhead(char* out, long n);
  // The kind of the entry being read; Memory after the last.
  TransferEntry::Kind CurrentKind() const {
    return current_ < entries_.size() ? entries_[current_].kind : TransferEntry::Memory;
  }
  // Gives back the last 'n' bytes read from the current file entry.
  void Unread(long n);

 private:
  bool Open(size_t index, std::string* why);
  long ReadEntry(char* out, long n);

  std::vector<TransferEntry> entries_;
  DX_UIO uio_;
  AudioFormat format_;
  size_t current_ = 0;
  long left_ = -1;  // bytes left in the entry, -1 without a limit
  long memAt_ = 0;
};

class TransferWriter {
 public:
  TransferWriter(std::vector<TransferEntry> entries, DX_UIO uio) : entries_(std::move(entries)), uio_(uio) {}
  // Opens the first entry (a Wave file's header is written); false when it cannot.
  bool Start(const AudioFormat& format);
  // Writes what fits; *full when every entry's length is used up.
  size_t Write(const char* data, size_t n, bool* full, bool* failed);
  // Completes Wave headers with the lengths written.
  void Finish();
  // The system's text for a file entry that could not be written (a full
  // disk); empty when none failed.
  const std::string& FileFailure() const { return fileFailure_; }

 private:
  bool Open(size_t index);
  bool FileFailed();

  std::vector<TransferEntry> entries_;
  DX_UIO uio_;
  AudioFormat format_;
  size_t current_ = 0;
  long left_ = -1;
  long written_ = 0;  // bytes of the current entry
  long memAt_ = 0;
  std::string fileFailure_;
};

}  // namespace simboard
