#include "socket_loop.h"

#include "net/socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace hub {
namespace {

constexpr int kEventBatch = 128;
constexpr int kHousekeepingMs = 250;

}  // namespace

SocketLoop::SocketLoop(SocketHandler& handler, HubLog* log, LoopLimits limits, bool endWhenEmpty)
    : handler_(handler), log_(log), limits_(limits), endWhenEmpty_(endWhenEmpty) {}

SocketLoop::~SocketLoop() {
  if (thread_.joinable()) Stop();
  if (listener_ >= 0) net::Close(listener_);
  for (const ConnectionPtr& c : incoming_) net::Close(c->SocketNumber());
}

ConnectionPtr SocketLoop::Adopt(int fd, std::string peer) {
  auto conn = std::make_shared<HubConnection>(fd, this, log_);
  conn->SetPeer(std::move(peer));
  {
    std::lock_guard lock(mu_);
    incoming_.push_back(conn);
  }
  poller_.Wake();
  return conn;
}

bool SocketLoop::Start() {
  if (!poller_.Ok()) {
    HUB_SOCKET_ERROR(log_, LOG_Enabled, errno, "SocketLoop: cannot create the event set");
    return false;
  }
  if (listener_ >= 0 && !poller_.Add(listener_, nullptr, false)) return false;
  stop_ = false;
  running_ = true;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::exception&) {
    running_ = false;
    return false;
  }
  return true;
}

void SocketLoop::Stop() {
  stop_ = true;
  poller_.Wake();
  if (thread_.joinable()) thread_.join();
}

void SocketLoop::ScheduleFlush(HubConnection* conn) {
  bool wake = false;
  {
    std::lock_guard lock(mu_);
    flushRequests_.push_back(conn);
    if (!wakePending_ && !OnLoopThread()) wake = wakePending_ = true;
  }
  if (wake) poller_.Wake();
}

void SocketLoop::Run() {
  handler_.LoopStarted();
  net::PollEvent events[kEventBatch];
  auto nextCheck = HubConnection::Clock::now();
  while (!stop_) {
    TakeNewConnections();
    FlushPending();
    if (endWhenEmpty_ && connections_.empty()) break;
    bool woken = false;
    int n = poller_.Wait(events, kEventBatch, kHousekeepingMs, &woken);
    if (n < 0) {
      HUB_SOCKET_ERROR(log_, LOG_Enabled, errno, "SocketLoop: epoll_wait() failed");
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (!events[i].tag) {
        Accept();
        continue;
      }
      auto it = connections_.find(static_cast<HubConnection*>(events[i].tag));
      if (it == connections_.end()) continue;
      ConnectionPtr conn = it->second;
      if (events[i].writable) Flush(conn);
      if (!conn->Closed() && (events[i].readable || events[i].failed)) Read(conn);
    }
    auto now = HubConnection::Clock::now();
    if (now >= nextCheck) {
      CheckDeadlines();
      nextCheck = now + std::chrono::milliseconds(kHousekeepingMs);
    }
  }
  // What was answered before the stop still goes out, as far as the
  // sockets take it without waiting.
  TakeNewConnections();
  FlushPending();
  while (!connections_.empty()) Close(connections_.begin()->second, CloseReason::Stopped);
  if (listener_ >= 0) {
    poller_.Remove(listener_);
    net::Close(listener_);
    listener_ = -1;
  }
  running_ = false;
  handler_.LoopFinished();
}

void SocketLoop::TakeNewConnections() {
  std::vector<ConnectionPtr> fresh;
  {
    std::lock_guard lock(mu_);
    fresh.swap(incoming_);
  }
  for (ConnectionPtr& c : fresh) {
    if (!poller_.Add(c->SocketNumber(), c.get(), false)) {
      HUB_SOCKET_ERROR(log_, LOG_Enabled, errno, "SocketLoop: cannot watch socket %d", c->SocketNumber());
      c->MarkClosed();
      net::Close(c->SocketNumber());
      continue;
    }
    connections_.emplace(c.get(), c);
  }
}

void SocketLoop::Accept() {
  for (;;) {
    std::string peer;
    int fd = net::TcpAccept(listener_, &peer);
    if (fd < 0) {
      int err = net::LastError();
      if (!net::WouldBlock(err) && err != ECONNABORTED)
        HUB_SOCKET_ERROR(log_, LOG_Enabled, err, "ServerSocketReader: accept() failed on Server socket");
      return;
    }
    net::SetNoDelay(fd);
    auto conn = std::make_shared<HubConnection>(fd, this, log_);
    conn->SetPeer(peer);
    if (!handler_.AcceptConnection(conn) || !poller_.Add(fd, conn.get(), false)) {
      conn->MarkClosed();
      net::ShutdownSend(fd);
      net::Close(fd);
      continue;
    }
    connections_.emplace(conn.get(), conn);
    HUB_DETAIL(log_, "Server accepted connection on socket %d from '%s'", fd, peer.c_str());
  }
}

void SocketLoop::Read(const ConnectionPtr& conn) {
  HubConnection& c = *conn;
  std::size_t room = c.ReceiveRoom();
  long n = net::Receive(c.fd_, c.inbound_.data() + c.inboundLength_, room);
  if (n < 0 && net::WouldBlock(net::LastError())) return;
  if (n <= 0) {
    if (n < 0) HUB_SOCKET_ERROR(log_, LOG_Detailed, net::LastError(), "recv() failed on socket %d", c.fd_);
    Close(conn, CloseReason::PeerClosed);
    return;
  }
  c.inboundLength_ += static_cast<std::size_t>(n);
  Process(conn);
}

// Every whole message of the received bytes in order; an incomplete tail
// stays for the next receive.
void SocketLoop::Process(const ConnectionPtr& conn) {
  HubConnection& c = *conn;
  std::string_view bytes = c.Received();
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    parser_.Reset();
    std::size_t used = 0;
    std::string_view rest = bytes.substr(pos);
    if (parser_.Parse(rest, &used, log_)) {
      handler_.RouteMessage(c, parser_, rest.substr(0, used));
    } else if (parser_.error == MessageParser::PARSE_TOO_LARGE) {
      handler_.HandleFailedMessage(c, parser_);
      HUB_WARNING(log_, LOG_Enabled, "Socket %d sent a message beyond %d bytes, dropping", c.fd_,
                  static_cast<int>(kMaxMessageBytes));
      Flush(conn);
      Close(conn, CloseReason::Failed);
      return;
    } else if (!handler_.HandleFailedMessage(c, parser_)) {
      break;
    }
    pos += used;
  }
  std::size_t tail = bytes.size() - pos;
  if (tail && pos) std::memmove(c.inbound_.data(), c.inbound_.data() + pos, tail);
  c.inboundLength_ = tail;
  if (!tail) {
    c.partialSince_ = {};
  } else if (c.partialSince_ == HubConnection::Clock::time_point{}) {
    c.partialSince_ = HubConnection::Clock::now();
  }
}

void SocketLoop::FlushPending() {
  std::vector<HubConnection*> requests;
  {
    std::lock_guard lock(mu_);
    requests.swap(flushRequests_);
    wakePending_ = false;
  }
  std::sort(requests.begin(), requests.end());
  requests.erase(std::unique(requests.begin(), requests.end()), requests.end());
  for (HubConnection* r : requests) {
    auto it = connections_.find(r);
    if (it != connections_.end()) Flush(it->second);
  }
}

void SocketLoop::Flush(const ConnectionPtr& conn) {
  HubConnection& c = *conn;
  if (c.Closed()) return;
  HubConnection::FlushResult r = c.Flush();
  if (r == HubConnection::FlushResult::Failed) {
    Close(conn, CloseReason::Failed);
    return;
  }
  bool want = r == HubConnection::FlushResult::Blocked;
  if (want && c.stalledSince_ == HubConnection::Clock::time_point{}) c.stalledSince_ = HubConnection::Clock::now();
  if (want != c.wantWrite_) {
    c.wantWrite_ = want;
    poller_.Modify(c.fd_, &c, want);
  }
}

void SocketLoop::Close(const ConnectionPtr& conn, CloseReason reason) {
  ConnectionPtr keep = conn;   // conn may be the map's own entry
  HubConnection& c = *keep;
  c.MarkClosed();
  poller_.Remove(c.fd_);
  connections_.erase(&c);
  handler_.ConnectionClosed(c, reason);
  if (reason != CloseReason::PeerClosed) net::ShutdownSend(c.fd_);
  net::Close(c.fd_);
}

void SocketLoop::CheckDeadlines() {
  auto now = HubConnection::Clock::now();
  std::vector<ConnectionPtr> late;
  for (auto& [ptr, conn] : connections_) {
    bool partialLate = conn->partialSince_ != HubConnection::Clock::time_point{} &&
                       now - conn->partialSince_ >= limits_.partialTimeout;
    bool sendLate = conn->wantWrite_ && now - conn->stalledSince_ >= limits_.sendTimeout;
    if (partialLate) {
      HUB_WARNING(log_, LOG_Enabled, "Socket %d left a message unfinished for %ld ms, dropping",
                  conn->fd_, static_cast<long>(limits_.partialTimeout.count()));
      late.push_back(conn);
    } else if (sendLate) {
      HUB_WARNING(log_, LOG_Enabled, "WriteToSocket: Timed out attempting to send outbound data");
      late.push_back(conn);
    }
  }
  for (const ConnectionPtr& c : late) Close(c, CloseReason::Failed);
}

}  // namespace hub
