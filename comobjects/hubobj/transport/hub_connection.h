// One TCP connection of the hub, client or server side. Any thread may put
// whole messages into its outbound FIFO; only its loop thread reads the
// socket, keeps the unparsed tail of the received bytes and drains the FIFO.
#pragma once
#include "fifo_stream.h"
#include "hub_log.h"
#include "hub_protocol.h"
#include "nxch_message.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hub {

class SocketLoop;

class HubConnection final : public OutboundFifo {
 public:
  using Clock = std::chrono::steady_clock;

  HubConnection(int fd, SocketLoop* loop, HubLog* log);
  ~HubConnection() override;
  HubConnection(const HubConnection&) = delete;
  HubConnection& operator=(const HubConnection&) = delete;

  // Unique for the life of the process, unlike socket numbers.
  std::uint64_t Id() const { return id_; }
  int SocketNumber() const override { return fd_; }
  const std::string& Peer() const { return peer_; }
  void SetPeer(std::string peer) { peer_ = std::move(peer); }

  // All of the bytes or none; false once the connection is closed. Wakes
  // the loop to send them.
  bool WriteOutbound(std::string_view bytes) override;
  bool Closed() const;

 private:
  friend class SocketLoop;

  // All of the bytes into the FIFO, or none.
  bool Append(std::string_view bytes);

  // Loop thread only.
  enum class FlushResult { Done, Blocked, Failed };
  // Failed again after a failure, without another send or log.
  FlushResult Flush();
  void TraceSend(const std::string_view held[2], std::size_t count);
  void MarkClosed();
  std::string_view Received() const { return {inbound_.data(), inboundLength_}; }
  std::size_t ReceiveRoom();
  // Output waits beyond what the answer to one more request could need: the
  // peer's requests wait until it reads.
  bool OutputFull() const;
  // Accepted and no request yet: such a connection holds a slot for nothing.
  bool Silent() const { return firstRequestBy_ != Clock::time_point{}; }

  const std::uint64_t id_;
  const int fd_;
  SocketLoop* const loop_;
  HubLog* const log_;
  std::string peer_;

  mutable std::mutex mu_;
  FifoStream outbound_;
  // Changed under mu_, read without it: the loop asks for them at every
  // request and event.
  std::atomic<bool> closed_{false};
  std::atomic<std::size_t> outboundBytes_{0};
  // Under mu_: a plain load and store, not a locked add, as only the lock's
  // holder changes the count.
  void AddOutboundBytes(std::size_t n) {
    outboundBytes_.store(outboundBytes_.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
  }

  std::vector<char> inbound_;
  std::size_t inboundLength_ = 0;
  bool receiveFilled_ = false;   // the last receive took all the room it had
  std::size_t traced_ = 0;   // bytes at the FIFO's front already in the send trace
  bool sendFailed_ = false;
  bool wantWrite_ = false;
  bool wantRead_ = true;
  bool backlog_ = false;   // received requests wait for their turn
  bool flushQueued_ = false;   // in the loop's own flush list
  Clock::time_point partialSince_{};
  Clock::time_point stalledSince_{};
  Clock::time_point firstRequestBy_{};
};

using ConnectionPtr = std::shared_ptr<HubConnection>;

}  // namespace hub
