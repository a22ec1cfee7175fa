// One event-loop thread over epoll: accepts on an optional listener, reads
// its connections, splits what arrives into messages for its handler and
// sends what the connections' outbound FIFOs hold. It also drops a peer whose
// unfinished message or unread output stalls past the set limits, and one
// accepted that sends no request in time. Each turn serves each connection
// a bounded number of requests; a peer that does not read its answers is not
// read from until it does.
#pragma once
#include "hub_connection.h"
#include "message_parser.h"
#include "net/poller.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace hub {

enum class CloseReason { PeerClosed, Failed, Stopped };

class SocketHandler {
 public:
  virtual ~SocketHandler() = default;
  // A new connection from the listener; false refuses it (it is closed).
  virtual bool AcceptConnection(const ConnectionPtr&) { return false; }
  // Whether the loop decodes each body to text before routing it; a
  // handler that reads few bodies decodes those itself (DecodeText).
  virtual bool WantsText() const { return true; }
  virtual void RouteMessage(HubConnection& conn, MessageParser& message, std::string_view raw) = 0;
  // False keeps the bytes for more to arrive (an incomplete message).
  virtual bool HandleFailedMessage(HubConnection& conn, MessageParser& message) = 0;
  virtual void ConnectionClosed(HubConnection& conn, CloseReason reason) = 0;
  virtual void LoopStarted() {}
  virtual void LoopFinished() {}
};

struct LoopLimits {
  std::chrono::milliseconds sendTimeout{30000};     // no byte of pending output sent
  std::chrono::milliseconds partialTimeout{90000};  // an unfinished message waits
  // Accepted connections only: the time to send a first request (0: none),
  // the most that may wait to (0: no limit; the oldest gives way to a new
  // one) and the TCP keep-alive idle time that finds dead peers (0: none).
  std::chrono::milliseconds firstRequestTimeout{0};
  std::size_t maxSilent = 0;
  int keepAliveSeconds = 0;
  // The kernel's send buffer of an accepted connection (0: the system's,
  // which grows to megabytes for a peer that does not read).
  int sendBufferBytes = 0;
};

class SocketLoop {
 public:
  SocketLoop(SocketHandler& handler, HubLog* log, LoopLimits limits, bool endWhenEmpty);
  ~SocketLoop();
  SocketLoop(const SocketLoop&) = delete;
  SocketLoop& operator=(const SocketLoop&) = delete;

  // Before Start: the listener to accept on (the loop closes it).
  void SetListener(int fd) { listener_ = fd; }
  // A connected socket; the loop owns and closes it. Any thread.
  ConnectionPtr Adopt(int fd, std::string peer = {});
  bool Start();
  // Ends the thread and closes every connection (CloseReason::Stopped).
  // Not from the loop thread itself.
  void Stop();
  bool Running() const { return running_; }
  bool OnLoopThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  // From HubConnection::WriteOutbound.
  void ScheduleFlush(HubConnection* conn);

 private:
  void Run();
  void TakeNewConnections();
  void Accept();
  void Read(const ConnectionPtr& conn);
  void Process(const ConnectionPtr& conn);
  void ServeBacklog();
  // Reads from the connection only while it reads its answers and has no
  // requests waiting.
  void UpdateInterest(HubConnection& c);
  // Closes the silent connection of this loop that has waited longest;
  // false when there is none.
  bool DropOldestSilent();
  std::size_t SilentCount() const;
  void FlushPending();
  void Flush(const ConnectionPtr& conn);
  void Close(const ConnectionPtr& conn, CloseReason reason);
  void CheckDeadlines();

  SocketHandler& handler_;
  HubLog* log_;
  LoopLimits limits_;
  bool endWhenEmpty_;
  net::Poller poller_;
  int listener_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};

  std::mutex mu_;
  std::vector<ConnectionPtr> incoming_;
  std::vector<HubConnection*> flushRequests_;
  bool wakePending_ = false;

  // Loop thread only.
  std::unordered_map<HubConnection*, ConnectionPtr> connections_;
  // Flushes the loop asks of itself, once each: no lock, no wake.
  std::vector<HubConnection*> loopFlushes_;
  std::vector<HubConnection*> flushing_;   // those of this turn, being done
  std::vector<ConnectionPtr> backlog_;   // connections with requests waiting
  MessageParser parser_;
};

}  // namespace hub
