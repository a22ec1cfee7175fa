// A play's source, read ahead: the feeder reads the next bytes of the file
// a play is on outside the board lock (Fill), and the play's tick takes them
// (Read) as it would have read them itself. Memory and the application's
// read routines are read in the tick (see TransferReader::ReadAhead). When
// the play ends, the file is put back where the play left it.
#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "board/feed.h"
#include "voice/transfer.h"

namespace simboard {

class PlayFeed final : public Feed {
 public:
  // 'ahead': how many bytes to keep read ahead.
  PlayFeed(std::unique_ptr<TransferReader> reader, size_t ahead);

  // In the tick, as TransferReader::Read: the bytes read ahead come first.
  size_t Read(char* out, size_t n, bool* ended, bool* failed);
  // The play is over: nothing more is read, and the file goes back by what
  // was read ahead and not played.
  void Close();

  bool Hungry() const override;
  void Fill() override;

 private:
  size_t Buffered() const { return ahead_.size() - at_; }
  // Up to 'n' of the bytes read ahead.
  size_t Take(char* out, size_t n);
  // The flags Hungry reads without the lock.
  void Update();

  mutable std::mutex mutex_;
  std::condition_variable filled_;  // a fill is over
  std::unique_ptr<TransferReader> reader_;
  const size_t want_;
  std::string ahead_;  // bytes read ahead, unplayed from 'at_'
  size_t at_ = 0;
  // Fill stops at the end of the entry it reads (the tick moves on to the
  // next), after a failed read (the tick reports it) and once closed.
  std::atomic<bool> stopped_{false};
  bool entryEnded_ = false, failed_ = false, closed_ = false, filling_ = false;
  std::string scratch_;  // the fill's own buffer
  std::atomic<size_t> buffered_{0};
};

}  // namespace simboard
