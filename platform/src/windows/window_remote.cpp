// The process's endpoint for messages between processes: plain values in
// fixed datagrams, the peer's identity from the kernel (SCM_CREDENTIALS),
// only the same user or root accepted. A send from another process is queued
// to the window's thread like a local one; this endpoint's thread answers
// when it has been handled.
#include "platform/error.h"
#include "platform/path.h"
#include "window_remote.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace plat::detail {
namespace {

constexpr std::uint32_t kMagic = 0x514C5744;
constexpr DWORD kRemoteSendTimeoutMs = 30000;
enum Kind : std::uint32_t { kPost = 1, kSend = 2, kReply = 3 };

struct Wire {
  std::uint32_t magic;
  std::uint32_t kind;
  std::uint64_t id;
  std::uint64_t hwnd;
  std::uint32_t msg;
  std::uint32_t handled;   // reply: 1 when the window handled it
  std::uint64_t wp;
  std::int64_t lp;         // reply: the result
};

struct Waiting {
  std::shared_ptr<SendRecord> rec;
  int pid;
};

struct Endpoint {
  std::once_flag started;
  int fd = -1;
  std::string path;
  std::mutex m;
  std::map<std::uint64_t, Waiting> waiting;   // our sends to other processes
  std::set<HWND> published;
  std::atomic<std::uint64_t> nextId{1};
};

Endpoint& Ep() {
  static auto* e = new Endpoint;   // used by the endpoint thread until the process ends
  return *e;
}

int PidOf(HWND hwnd) { return int(hwnd >> 32); }

bool FillAddress(int pid, sockaddr_un* addr) {
  const std::string dir = WindowsRunDir();
  const std::string path = JoinPath(dir, "p" + std::to_string(pid));
  if (dir.empty() || path.size() >= sizeof addr->sun_path) return false;
  *addr = sockaddr_un{};
  addr->sun_family = AF_UNIX;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool SendWire(int pid, const Wire& w) {
  sockaddr_un addr;
  if (!FillAddress(pid, &addr)) return false;
  return ::sendto(Ep().fd, &w, sizeof w, MSG_DONTWAIT | MSG_NOSIGNAL,
                  reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == ssize_t(sizeof w);
}

// A send waits while the receiver's queue is full (it is busy with what
// others posted), up to the send's own time-out.
bool SendWireWaiting(int pid, const Wire& w, DWORD timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!SendWire(pid, w)) {
    if (errno != EAGAIN || std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void Reply(int pid, std::uint64_t id, bool handled, LRESULT result) {
  SendWire(pid, Wire{kMagic, kReply, id, 0, 0, handled ? 1u : 0u, 0, result});
}

// Receives one datagram; false when none waits. 'pid' is the sender's process
// as the kernel reports it; only the same user or root get through.
bool Receive(Wire* w, int* pid) {
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
  iovec iov{w, sizeof *w};
  msghdr mh{};
  mh.msg_iov = &iov;
  mh.msg_iovlen = 1;
  mh.msg_control = control;
  mh.msg_controllen = sizeof control;
  const ssize_t n = ::recvmsg(Ep().fd, &mh, MSG_DONTWAIT);
  if (n < 0) return false;
  *pid = 0;
  const cmsghdr* c = CMSG_FIRSTHDR(&mh);
  if (n != ssize_t(sizeof *w) || w->magic != kMagic || !c || c->cmsg_level != SOL_SOCKET ||
      c->cmsg_type != SCM_CREDENTIALS)
    return true;
  ucred cred;
  std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
  if (cred.uid == ::getuid() || cred.uid == 0) *pid = cred.pid;
  return true;
}

// The local window a message from outside may reach, or null.
std::shared_ptr<WindowRecord> Target(const Wire& w) {
  auto rec = LookupWindow(w.hwnd);
  return rec && AcceptsFromOutside(*rec, w.msg) ? rec : nullptr;
}

struct Handling {
  int pid;
  std::uint64_t id;
  std::shared_ptr<SendRecord> rec;
};

void CompleteOurSend(const Wire& w, int pid) {
  auto& ep = Ep();
  std::shared_ptr<SendRecord> rec;
  {
    std::lock_guard lock(ep.m);
    auto it = ep.waiting.find(w.id);
    if (it == ep.waiting.end() || it->second.pid != pid) return;
    rec = it->second.rec;
    ep.waiting.erase(it);
  }
  int expected = SendRecord::Queued;
  if (!rec->state.compare_exchange_strong(expected, SendRecord::Running)) return;
  rec->result = w.lp;
  rec->state.store(w.handled ? SendRecord::Done : SendRecord::Dropped, std::memory_order_release);
  rec->sender->wake();
}

void Dispatch(const Wire& w, int pid, ThreadQueue& me, std::vector<Handling>* handling) {
  if (w.kind == kReply) return CompleteOurSend(w, pid);
  auto target = Target(w);
  if (w.kind == kPost) {
    if (target) target->queue->post(w.hwnd, w.msg, WPARAM(w.wp), LPARAM(w.lp));
    return;
  }
  if (w.kind != kSend) return;
  auto rec = std::make_shared<SendRecord>();
  rec->hwnd = w.hwnd;
  rec->msg = w.msg;
  rec->wp = WPARAM(w.wp);
  rec->lp = LPARAM(w.lp);
  rec->sender = CurrentQueueShared();
  if (target && target->queue.get() != &me && target->queue->pushSent(rec))
    handling->push_back({pid, w.id, rec});
  else
    Reply(pid, w.id, false, 0);
}

void ReplyFinished(std::vector<Handling>* handling) {
  std::erase_if(*handling, [](const Handling& h) {
    const int state = h.rec->state.load(std::memory_order_acquire);
    if (state != SendRecord::Done && state != SendRecord::Dropped) return false;
    Reply(h.pid, h.id, state == SendRecord::Done, h.rec->result);
    return true;
  });
}

void Serve() {
  ThreadQueue& me = CurrentQueue();
  std::vector<Handling> handling;
  for (;;) {
    const auto seq = me.sequence();
    Wire w;
    int pid = 0;
    while (Receive(&w, &pid))
      if (pid != 0) Dispatch(w, pid, me, &handling);
    ReplyFinished(&handling);
    pollfd p{Ep().fd, POLLIN, 0};
    me.waitForChange(seq, -1, INT64_MAX, &p, 1);
  }
}

void RemoveFilesAtExit() {
  auto& ep = Ep();
  std::lock_guard lock(ep.m);
  for (HWND h : ep.published) RemovePublication(h);
  if (!ep.path.empty()) ::unlink(ep.path.c_str());
}

void Start() {
  auto& ep = Ep();
  sockaddr_un addr;
  if (!FillAddress(int(::getpid()), &addr)) return;
  RemoveFilesOfEndedProcesses();
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  ::unlink(addr.sun_path);   // left by an ended process with our id
  const mode_t old = ::umask(0177);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::umask(old);
  if (!bound || ::chmod(addr.sun_path, 0600) != 0) {
    ::close(fd);
    return;
  }
  ep.fd = fd;
  ep.path = addr.sun_path;
  std::atexit(&RemoveFilesAtExit);
  std::thread(&Serve).detach();
}

bool IsPointerMessage(UINT msg) { return msg == WM_CREATE || msg == WM_COPYDATA || msg == WM_TIMER; }

}  // namespace

bool StartEndpoint() {
  auto& ep = Ep();
  std::call_once(ep.started, &Start);
  return ep.fd >= 0;
}

void NotePublished(HWND hwnd, bool published) {
  auto& ep = Ep();
  std::lock_guard lock(ep.m);
  if (published)
    ep.published.insert(hwnd);
  else
    ep.published.erase(hwnd);
}

// A connect() reaches the endpoint's socket without sending it anything; the
// socket closes with its process's other descriptors, before it is reaped.
bool EndpointGone(int pid) {
  sockaddr_un addr;
  if (!FillAddress(pid, &addr)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool gone = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 &&
                    (errno == ECONNREFUSED || errno == ENOENT);
  ::close(fd);
  return gone;
}

bool IsRemoteWindow(HWND hwnd) {
  const int pid = PidOf(hwnd);
  return pid > 0 && pid != int(::getpid());
}

bool RemotePost(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (IsPointerMessage(msg)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (!StartEndpoint() ||
      !SendWire(PidOf(hwnd), Wire{kMagic, kPost, 0, hwnd, msg, 0, std::uint64_t(wp), std::int64_t(lp)})) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return true;
}

SendOutcome RemoteSend(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT flags, DWORD timeoutMs,
                       LRESULT* result) {
  if (IsPointerMessage(msg) || !StartEndpoint()) return SendOutcome::Failed;
  auto& ep = Ep();
  auto me = CurrentQueueShared();
  auto rec = std::make_shared<SendRecord>();
  rec->hwnd = hwnd;
  rec->msg = msg;
  rec->sender = me;
  const std::uint64_t id = ep.nextId.fetch_add(1);
  const int pid = PidOf(hwnd);
  {
    std::lock_guard lock(ep.m);
    ep.waiting[id] = Waiting{rec, pid};
  }
  SendOutcome out = SendOutcome::Failed;
  if (SendWireWaiting(pid, Wire{kMagic, kSend, id, hwnd, msg, 0, std::uint64_t(wp), std::int64_t(lp)},
                      timeoutMs == INFINITE ? kRemoteSendTimeoutMs : timeoutMs))
    out = WaitForReply(*me, *rec, flags, timeoutMs == INFINITE ? kRemoteSendTimeoutMs : timeoutMs,
                       result, &EndpointGone, pid);
  {
    std::lock_guard lock(ep.m);
    ep.waiting.erase(id);
  }
  me->settle();
  return out;
}

}  // namespace plat::detail
