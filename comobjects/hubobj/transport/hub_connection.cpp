#include "hub_connection.h"

#include "hub_utf8.h"
#include "net/socket.h"
#include "socket_loop.h"

#include <algorithm>
#include <atomic>

namespace hub {
namespace {

std::atomic<std::uint64_t> g_next_id{1};
// Most connections carry small messages: their buffers start small.
constexpr std::size_t kFirstReceiveBytes = 4096;

}  // namespace

HubConnection::HubConnection(int fd, SocketLoop* loop, HubLog* log)
    : id_(g_next_id++), fd_(fd), loop_(loop), log_(log), outbound_(log) {
  outbound_.SetBufferSize(kFifoBytes);
  inbound_.resize(kFirstReceiveBytes);
}

HubConnection::~HubConnection() = default;

// Room for the next receive: the buffer grows (up to a full receive beside
// the longest unfinished message) when less than a quarter of it is free, or
// when the last receive filled all its room: more was waiting, and a burst
// is then read in one receive instead of a receive a few messages.
std::size_t HubConnection::ReceiveRoom() {
  constexpr std::size_t kMost = kReceiveBytes + kMaxMessageBytes;
  std::size_t free = inbound_.size() - inboundLength_;
  if ((free < inbound_.size() / 4 || receiveFilled_) && inbound_.size() < kMost) {
    inbound_.resize(std::min(kMost, inbound_.size() * 2));
    free = inbound_.size() - inboundLength_;
  }
  return std::min(kReceiveBytes, free);
}

bool HubConnection::WriteOutbound(std::string_view bytes) {
  // On the connection's own loop a full FIFO first goes to the socket as far
  // as it takes it: a reader that keeps up is not refused for the loop's
  // turn not being over yet.
  bool held = Append(bytes) || (loop_->OnLoopThread() && Flush() != FlushResult::Failed && Append(bytes));
  if (!held) return false;
  loop_->ScheduleFlush(this);
  return true;
}

bool HubConnection::Append(std::string_view bytes) {
  std::lock_guard lock(mu_);
  if (closed_ || outbound_.FreeBytes() < bytes.size()) return false;
  std::size_t written = 0;
  outbound_.Write(bytes.data(), bytes.size(), &written);
  AddOutboundBytes(written);
  return true;
}

bool HubConnection::OutputFull() const {
  // Room for the largest message with its headers.
  constexpr std::size_t kRoomForOneAnswer = kMaxMessageBytes + 1024;
  return kFifoBytes - outboundBytes_ < kRoomForOneAnswer;
}

bool HubConnection::Closed() const { return closed_; }

void HubConnection::MarkClosed() {
  std::lock_guard lock(mu_);
  closed_ = true;
}

// Sends what the FIFO holds straight from it, until everything went or the
// socket is full. The send time-out counts from the last byte that went out.
HubConnection::FlushResult HubConnection::Flush() {
  if (sendFailed_) return FlushResult::Failed;
  bool sent = false;
  for (;;) {
    std::string_view held[2];
    std::size_t count = 0;
    {
      std::lock_guard lock(mu_);
      count = outbound_.Peek(held);
    }
    if (count == 0) {
      stalledSince_ = {};
      return FlushResult::Done;
    }
    TraceSend(held, count);
    long n = net::SendPieces(fd_, held, 2);
    if (n < 0) {
      int err = net::LastError();
      if (net::WouldBlock(err)) {
        if (sent || stalledSince_ == Clock::time_point{}) stalledSince_ = Clock::now();
        return FlushResult::Blocked;
      }
      HUB_SOCKET_ERROR(log_, LOG_Enabled, err, "WriteToSocket: send() failed");
      sendFailed_ = true;
      return FlushResult::Failed;
    }
    {
      std::lock_guard lock(mu_);
      outbound_.Consume(static_cast<std::size_t>(n));
      AddOutboundBytes(0 - static_cast<std::size_t>(n));
    }
    traced_ -= std::min(traced_, static_cast<std::size_t>(n));
    sent = true;
  }
}

// The bytes of a send not traced before: each byte once, however many sends
// it takes to go out.
void HubConnection::TraceSend(const std::string_view held[2], std::size_t count) {
  if (traced_ >= count || !LogFor(log_, LOG_Detailed)) return;
  std::string bytes;
  bytes.reserve(count);
  bytes.append(held[0]).append(held[1]).erase(0, traced_);
  HUB_DETAIL(log_, ">> SEND[ToSocket(%d),Len(%d)] %s", fd_, static_cast<int>(bytes.size()),
             EscapeForTrace(bytes).c_str());
  traced_ = count;
}

}  // namespace hub
