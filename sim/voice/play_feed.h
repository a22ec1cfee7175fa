// A play's source, read ahead: the feeder reads the next bytes of the file
// or of the application's read routines a play is on outside the board lock
// (Fill), and the play's tick takes them (Read) as it would have read them
// itself. A routine is read only a few ticks ahead: it may be streaming in
// real time (a speech provider's prompt), and reading further would outrun
// it. Memory is read in its tick: the application may still be filling it.
// When the play ends, a file is put back where the play left it; what was
// read ahead of the routines is dropped, as a board's own buffer is. The
// routines run on the feeder's thread without the board lock, as a driver's
// own thread calls them. Where each byte stands for a fixed number of
// samples, the fill decodes what it reads too, so that the tick only copies.
#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board/feed.h"
#include "voice/codec.h"
#include "voice/transfer.h"

namespace simboard {

class PlayFeed final : public Feed {
 public:
  // How many bytes to keep read ahead, by the kind of entry being read.
  struct Ahead {
    size_t file = 0;
    size_t routine = 0;
  };
  PlayFeed(std::unique_ptr<TransferReader> reader, Ahead ahead, std::unique_ptr<Decoder> decoder);

  // In the tick, as TransferReader::Read: the bytes read ahead come first.
  // Their samples are added to 'pcm'.
  size_t Read(char* out, size_t n, std::vector<int16_t>& pcm, bool* ended, bool* failed);
  // The play is over: nothing more is read, and the file goes back by what
  // was read ahead and not played.
  void Close();

  bool Hungry() const override;
  void Fill() override;

 private:
  size_t Buffered() const { return buffer_.size() - at_; }
  // Up to 'n' of the bytes read ahead, and their samples.
  size_t Take(char* out, size_t n, std::vector<int16_t>& pcm);
  // The bytes to keep ahead of the entry the reader is on.
  size_t Want() const;
  // The flags Hungry reads without the lock.
  void Update();

  mutable std::mutex mutex_;
  std::condition_variable filled_;  // a fill is over
  std::unique_ptr<TransferReader> reader_;
  const Ahead ahead_;
  std::string buffer_;  // bytes read ahead, unplayed from 'at_'
  size_t at_ = 0;
  // The play's decoder: the fill's while 'filling_' holds, else the tick's.
  std::unique_ptr<Decoder> decoder_;
  const size_t perByte_;  // samples a byte decodes to; 0: decoded in the tick
  std::vector<int16_t> pcm_;  // the samples of 'buffer_', from 'pcmAt_'
  size_t pcmAt_ = 0;
  // Fill stops at the end of the entry it reads (the tick moves on to the
  // next), after a failed read (the tick reports it) and once closed.
  std::atomic<bool> stopped_{false};
  bool entryEnded_ = false, failed_ = false, closed_ = false, filling_ = false;
  std::string scratch_;  // the fill's own buffers
  std::vector<int16_t> scratchPcm_;
  std::atomic<size_t> buffered_{0};
  std::atomic<size_t> want_{0};  // Want() of the entry the tick last read
};

}  // namespace simboard
