// An epoll set with a wake-up descriptor, for one event-loop thread. Other
// threads call Wake to end a Wait early.
#pragma once
#include <cstdint>

namespace net {

struct PollEvent {
  void* tag;
  bool readable;
  bool writable;
  bool failed;   // error or hang-up on the descriptor
};

class Poller {
 public:
  Poller();
  ~Poller();
  Poller(const Poller&) = delete;
  Poller& operator=(const Poller&) = delete;

  bool Ok() const { return epoll_ >= 0 && wake_ >= 0; }
  bool Add(int fd, void* tag, bool writable);
  bool Modify(int fd, void* tag, bool writable);
  // Without readable, input and a peer's half close are not reported (errors
  // and hang-ups still are).
  bool Modify(int fd, void* tag, bool readable, bool writable);
  bool Remove(int fd);
  // Up to 'max' events, waiting at most timeoutMs (-1: no limit). The wake-up
  // is consumed here and reported as *woken, not as an event.
  int Wait(PollEvent* events, int max, int timeoutMs, bool* woken);
  void Wake();

 private:
  int epoll_ = -1;
  int wake_ = -1;
};

}  // namespace net
