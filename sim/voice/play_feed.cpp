// Reading a play's source ahead of its ticks. A fill reads and decodes
// without the feed's lock, so that a tick taking bytes already there never
// waits for a read in progress; the reader and the decoder are the fill's
// alone while 'filling_' holds.
#include "voice/play_feed.h"

#include <algorithm>
#include <cstring>

namespace simboard {

PlayFeed::PlayFeed(std::unique_ptr<TransferReader> reader, Ahead ahead, std::unique_ptr<Decoder> decoder)
    : reader_(std::move(reader)), ahead_(ahead), decoder_(std::move(decoder)), perByte_(decoder_->SamplesPerByte()) {
  want_ = Want();
}

size_t PlayFeed::Read(char* out, size_t n, std::vector<int16_t>& pcm, bool* ended, bool* failed) {
  std::unique_lock<std::mutex> lock(mutex_);
  size_t done = Take(out, n, pcm);
  if (done < n && failed_) {
    *failed = true;
  } else if (done < n) {
    // What is left comes from the reader, which may move on to the next entry.
    filled_.wait(lock, [this] { return !filling_; });
    done += Take(out + done, n - done, pcm);
    if (done < n && failed_) {
      *failed = true;
    } else if (done < n) {
      const size_t got = reader_->Read(out + done, n - done, ended, failed);
      decoder_->Decode(reinterpret_cast<const uint8_t*>(out + done), got, pcm);
      done += got;
      // Only the tick's own read moves on to another entry.
      entryEnded_ = false;
      want_ = Want();
    }
  }
  Update();
  return done;
}

void PlayFeed::Close() {
  std::unique_lock<std::mutex> lock(mutex_);
  filled_.wait(lock, [this] { return !filling_; });
  if (Buffered()) reader_->Unread(static_cast<long>(Buffered()));
  buffer_.clear();
  at_ = 0;
  pcm_.clear();
  pcmAt_ = 0;
  closed_ = true;
  Update();
}

bool PlayFeed::Hungry() const {
  const size_t want = want_;
  return !stopped_ && want && buffered_ <= want / 2;
}

void PlayFeed::Fill() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (closed_ || failed_ || entryEnded_ || filling_) return;
  const size_t want = want_;
  if (Buffered() >= want) return;
  const size_t room = want - Buffered();
  filling_ = true;
  lock.unlock();
  scratch_.resize(room);
  const long got = reader_->ReadAhead(scratch_.data(), static_cast<long>(room));
  scratchPcm_.clear();
  if (got > 0 && perByte_)
    decoder_->Decode(reinterpret_cast<const uint8_t*>(scratch_.data()), static_cast<size_t>(got), scratchPcm_);
  lock.lock();
  filling_ = false;
  if (at_) buffer_.erase(0, at_), at_ = 0;
  if (pcmAt_) pcm_.erase(pcm_.begin(), pcm_.begin() + static_cast<long>(pcmAt_)), pcmAt_ = 0;
  if (got > 0) buffer_.append(scratch_.data(), static_cast<size_t>(got));
  pcm_.insert(pcm_.end(), scratchPcm_.begin(), scratchPcm_.end());
  if (got < 0) failed_ = true;
  else if (got == 0) entryEnded_ = true;
  Update();
  filled_.notify_all();
}

size_t PlayFeed::Take(char* out, size_t n, std::vector<int16_t>& pcm) {
  const size_t take = std::min(n, Buffered());
  std::memcpy(out, buffer_.data() + at_, take);
  at_ += take;
  if (perByte_) {
    const auto from = pcm_.begin() + static_cast<long>(pcmAt_);
    pcm.insert(pcm.end(), from, from + static_cast<long>(take * perByte_));
    pcmAt_ += take * perByte_;
  } else {
    decoder_->Decode(reinterpret_cast<const uint8_t*>(out), take, pcm);
  }
  if (at_ == buffer_.size()) buffer_.clear(), at_ = 0, pcm_.clear(), pcmAt_ = 0;
  return take;
}

size_t PlayFeed::Want() const {
  switch (reader_->CurrentKind()) {
    case TransferEntry::File: return ahead_.file;
    case TransferEntry::UserIo: return ahead_.routine;
    default: return 0;
  }
}

void PlayFeed::Update() {
  buffered_ = Buffered();
  stopped_ = closed_ || failed_ || entryEnded_;
}

}  // namespace simboard
