// Reading a play's source ahead of its ticks. A fill reads without the
// feed's lock, so that a tick taking bytes already there never waits for a
// read in progress; the reader is the fill's alone while 'filling_' holds.
#include "voice/play_feed.h"

#include <algorithm>
#include <cstring>

namespace simboard {

PlayFeed::PlayFeed(std::unique_ptr<TransferReader> reader, Ahead ahead)
    : reader_(std::move(reader)), ahead_(ahead) {
  want_ = Want();
}

size_t PlayFeed::Read(char* out, size_t n, bool* ended, bool* failed) {
  std::unique_lock<std::mutex> lock(mutex_);
  size_t done = Take(out, n);
  if (done < n && failed_) {
    *failed = true;
  } else if (done < n) {
    // What is left comes from the reader, which may move on to the next entry.
    filled_.wait(lock, [this] { return !filling_; });
    done += Take(out + done, n - done);
    if (done < n && failed_) *failed = true;
    else if (done < n) {
      done += reader_->Read(out + done, n - done, ended, failed);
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
  lock.lock();
  filling_ = false;
  if (at_) buffer_.erase(0, at_), at_ = 0;
  if (got > 0) buffer_.append(scratch_.data(), static_cast<size_t>(got));
  if (got < 0) failed_ = true;
  else if (got == 0) entryEnded_ = true;
  Update();
  filled_.notify_all();
}

size_t PlayFeed::Take(char* out, size_t n) {
  const size_t take = std::min(n, Buffered());
  std::memcpy(out, buffer_.data() + at_, take);
  at_ += take;
  if (at_ == buffer_.size()) buffer_.clear(), at_ = 0;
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
