// epoll with an eventfd for wake-ups; level-triggered, so a loop that reads
// only part of what waits is called again.
#include "net/poller.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace net {
namespace {

// Errors and hang-ups need no bit, since epoll reports them unasked. EPOLLRDHUP goes with readable
// because the set is level-triggered: a half-closed peer would otherwise end each Wait at once
// while the loop is not reading.
std::uint32_t mask(bool writable, bool readable = true) {
  return (readable ? EPOLLIN | EPOLLRDHUP : 0u) | (writable ? EPOLLOUT : 0u);
}

}  // namespace

Poller::Poller() {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_ >= 0 && wake_ >= 0) {
    epoll_event e{};
    e.events = EPOLLIN;
    // The poller's own address marks the wake-up descriptor, so no caller may pass the poller
    // itself as a tag.
    e.data.ptr = this;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &e);
  }
}

Poller::~Poller() {
  if (wake_ >= 0) ::close(wake_);
  if (epoll_ >= 0) ::close(epoll_);
}

bool Poller::Add(int fd, void* tag, bool writable) {
  epoll_event e{};
  e.events = mask(writable);
  e.data.ptr = tag;
  return epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e) == 0;
}

bool Poller::Modify(int fd, void* tag, bool writable) {
  epoll_event e{};
  e.events = mask(writable);
  e.data.ptr = tag;
  return epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &e) == 0;
}

bool Poller::Modify(int fd, void* tag, bool readable, bool writable) {
  epoll_event e{};
  e.events = mask(writable, readable);
  e.data.ptr = tag;
  return epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &e) == 0;
}

bool Poller::Remove(int fd) { return epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr) == 0; }

int Poller::Wait(PollEvent* events, int max, int timeoutMs, bool* woken) {
  constexpr int kBatch = 128;
  epoll_event raw[kBatch];
  *woken = false;
  int n = epoll_wait(epoll_, raw, max < kBatch ? max : kBatch, timeoutMs);
  // A signal counts as a wait without events, so Wait can return 0 before timeoutMs has passed.
  if (n < 0) return errno == EINTR ? 0 : -1;
  int out = 0;
  for (int i = 0; i < n; ++i) {
    if (raw[i].data.ptr == this) {
      std::uint64_t count;
      // The first read resets the eventfd counter and the next fails with EAGAIN, which ends the
      // loop. Left unread, the counter would end every later Wait at once.
      while (::read(wake_, &count, sizeof count) > 0) {
      }
      *woken = true;
      continue;
    }
    std::uint32_t ev = raw[i].events;
    // A half close counts as readable, so the reader goes on to receive the 0 that marks it.
    events[out++] = {raw[i].data.ptr, (ev & (EPOLLIN | EPOLLRDHUP)) != 0, (ev & EPOLLOUT) != 0,
                     (ev & (EPOLLERR | EPOLLHUP)) != 0};
  }
  return out;
}

void Poller::Wake() {
  // The counter adds up and stays set: a Wake before Wait is not lost, and several give one
  // *woken.
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
}

}  // namespace net
