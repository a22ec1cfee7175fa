#include "socket_loop.h"

#include "net/socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace hub {
namespace {

constexpr int kEventBatch = 128;
constexpr int kHousekeepingMs = 250;
// Requests of one connection served in one turn of the loop: as many as a
// client's own queue holds, so that a client's burst is served in one turn
// and what it makes the server send leaves in one write to each peer.
constexpr int kRequestsPerTurn = kClientQueueLimit;

}  // namespace

SocketLoop::SocketLoop(SocketHandler& handler, HubLog* log, LoopLimits limits, bool endWhenEmpty)
    : handler_(handler), log_(log), limits_(limits), endWhenEmpty_(endWhenEmpty), parser_(handler.WantsText()) {}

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
  if (OnLoopThread()) {
    if (!conn->flushQueued_) loopFlushes_.push_back(conn);
    conn->flushQueued_ = true;
    return;
  }
  bool wake = false;
  {
    std::lock_guard lock(mu_);
    flushRequests_.push_back(conn);
    if (!wakePending_) wake = wakePending_ = true;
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
    int n = poller_.Wait(events, kEventBatch, backlog_.empty() ? kHousekeepingMs : 0, &woken);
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
      // A peer that hung up while it was not read from cannot take its
      // answers any more.
      if (!conn->Closed() && events[i].failed && !conn->wantRead_) Close(conn, CloseReason::PeerClosed);
      if (!conn->Closed() && (events[i].readable || events[i].failed)) Read(conn);
    }
    ServeBacklog();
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
    if (limits_.keepAliveSeconds > 0) net::SetKeepAlive(fd, limits_.keepAliveSeconds);
    if (limits_.sendBufferBytes > 0) net::SetSendBuffer(fd, limits_.sendBufferBytes);
    auto conn = std::make_shared<HubConnection>(fd, this, log_);
    conn->SetPeer(peer);
    if (limits_.firstRequestTimeout.count() > 0)
      conn->firstRequestBy_ = HubConnection::Clock::now() + limits_.firstRequestTimeout;
    // Connections that say nothing give way to new ones, and never take the
    // last few slots.
    if (limits_.maxSilent && SilentCount() >= limits_.maxSilent) DropOldestSilent();
    bool accepted = handler_.AcceptConnection(conn) || (DropOldestSilent() && handler_.AcceptConnection(conn));
    if (!accepted || !poller_.Add(fd, conn.get(), false)) {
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
  if (c.backlog_) return;   // served from the backlog first
  std::size_t room = c.ReceiveRoom();
  long n = net::Receive(c.fd_, c.inbound_.data() + c.inboundLength_, room);
  if (n < 0 && net::WouldBlock(net::LastError())) return;
  if (n <= 0) {
    if (n < 0) HUB_SOCKET_ERROR(log_, LOG_Detailed, net::LastError(), "recv() failed on socket %d", c.fd_);
    Close(conn, CloseReason::PeerClosed);
    return;
  }
  c.inboundLength_ += static_cast<std::size_t>(n);
  c.receiveFilled_ = static_cast<std::size_t>(n) == room;
  Process(conn);
}

// The whole messages of the received bytes in order, up to this turn's
// share and while the peer reads its answers; the rest and an incomplete
// tail stay for later.
void SocketLoop::Process(const ConnectionPtr& conn) {
  HubConnection& c = *conn;
  std::string_view bytes = c.Received();
  std::size_t pos = 0;
  int served = 0;
  c.backlog_ = false;
  while (pos < bytes.size()) {
    if (served == kRequestsPerTurn || c.OutputFull()) {
      c.backlog_ = true;
      break;
    }
    ++served;
    parser_.Reset();
    std::size_t used = 0;
    std::string_view rest = bytes.substr(pos);
    if (parser_.Parse(rest, &used, log_)) {
      c.firstRequestBy_ = {};
      // An answer without a method could be matched by no one.
      if (parser_.type == MSG_REQUEST && parser_.AnswerMethod() == METHOD_UNKNOWN)
        HUB_WARNING(log_, LOG_Enabled, "Could not parse received message (Type=%s Error=%d) - discarding",
                    MessageTypeName(parser_.type), parser_.error);
      else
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
  if (!tail || c.backlog_) {
    c.partialSince_ = {};
  } else if (c.partialSince_ == HubConnection::Clock::time_point{}) {
    c.partialSince_ = HubConnection::Clock::now();
  }
  if (c.backlog_ && !c.OutputFull()) backlog_.push_back(conn);
  UpdateInterest(c);
}

// One more share for each connection whose requests wait, unless its
// answers still wait to be read.
void SocketLoop::ServeBacklog() {
  std::vector<ConnectionPtr> waiting;
  waiting.swap(backlog_);
  for (const ConnectionPtr& conn : waiting)
    if (!conn->Closed() && conn->backlog_) Process(conn);
}

void SocketLoop::UpdateInterest(HubConnection& c) {
  bool read = !c.backlog_ && !c.OutputFull();
  if (read == c.wantRead_) return;
  c.wantRead_ = read;
  poller_.Modify(c.fd_, &c, read, c.wantWrite_);
}

std::size_t SocketLoop::SilentCount() const {
  return static_cast<std::size_t>(std::count_if(connections_.begin(), connections_.end(),
                                                [](const auto& e) { return e.second->Silent(); }));
}

bool SocketLoop::DropOldestSilent() {
  ConnectionPtr oldest;
  for (const auto& [ptr, conn] : connections_)
    if (conn->Silent() && (!oldest || conn->firstRequestBy_ < oldest->firstRequestBy_)) oldest = conn;
  if (!oldest) return false;
  HUB_WARNING(log_, LOG_Detailed, "Socket %d has sent no request and gives way to a new connection", oldest->fd_);
  Close(oldest, CloseReason::Failed);
  return true;
}

void SocketLoop::FlushPending() {
  // A connection closed since it asked is no longer in the table: the
  // pointers are only looked up, never followed. The loop's own requests go
  // first and in order: a forward leaves before the answer to its sender.
  flushing_.swap(loopFlushes_);
  {
    std::lock_guard lock(mu_);
    flushing_.insert(flushing_.end(), flushRequests_.begin(), flushRequests_.end());
    flushRequests_.clear();
    wakePending_ = false;
  }
  for (HubConnection* r : flushing_) {
    auto it = connections_.find(r);
    if (it == connections_.end()) continue;
    it->second->flushQueued_ = false;
    Flush(it->second);
  }
  flushing_.clear();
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
  if (want != c.wantWrite_) {
    c.wantWrite_ = want;
    poller_.Modify(c.fd_, &c, c.wantRead_, want);
  }
  // Answers went out: requests that waited for them take their turn.
  if (c.backlog_ && !c.OutputFull() &&
      std::find(backlog_.begin(), backlog_.end(), conn) == backlog_.end())
    backlog_.push_back(conn);
  UpdateInterest(c);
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
    // Output the socket would not take; a flush since then may have sent it.
    bool stalled = conn->wantWrite_ && conn->stalledSince_ != HubConnection::Clock::time_point{};
    bool sendLate = stalled && now - conn->stalledSince_ >= limits_.sendTimeout;
    bool silentLate = conn->Silent() && now >= conn->firstRequestBy_;
    if (silentLate) {
      HUB_WARNING(log_, LOG_Enabled, "Socket %d sent no request within %ld ms, dropping", conn->fd_,
                  static_cast<long>(limits_.firstRequestTimeout.count()));
      late.push_back(conn);
    } else if (partialLate) {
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
