// The connections' event loop: what a turn of the loop queues for a peer.
#include "socket_loop.h"
#include "wire_client.h"

#include "net/socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace hub {
namespace {

constexpr int kReplyWaitMs = 3000;

// Answers each request with 'replies' answers of 'bodyBytes' each, all
// queued in the one turn that routes the request.
class Replier final : public SocketHandler {
 public:
  Replier(int replies, std::size_t bodyBytes) : replies_(replies), body_(bodyBytes, 'r') {}
  bool AcceptConnection(const ConnectionPtr&) override { return true; }
  void RouteMessage(HubConnection& conn, MessageParser& m, std::string_view) override {
    for (int i = 0; i < replies_; ++i) {
      NXCHResponse r(status::Ok, m.AnswerMethod(), m.cseq, body_);
      if (!r.Send(conn)) ++refused;
    }
  }
  bool HandleFailedMessage(HubConnection&, MessageParser&) override { return true; }
  void ConnectionClosed(HubConnection&, CloseReason) override {}

  std::atomic<int> refused{0};

 private:
  int replies_;
  std::string body_;
};

// More than a connection's queue holds, queued in one turn for a peer whose
// socket takes it: the loop sends what it holds to make room, nothing is
// refused and the peer receives it all.
TEST(SocketLoopTest, ATurnMayQueueMoreThanTheQueueHoldsForAPeerThatTakesIt) {
  constexpr int kReplies = 4;
  constexpr std::size_t kBody = 15000;
  static_assert(kReplies * kBody > kFifoBytes);
  Replier replier(kReplies, kBody);
  SocketLoop loop(replier, nullptr, LoopLimits{}, false);
  int listener = net::TcpListen(0x7F000001, 0, 4);
  ASSERT_GE(listener, 0);
  auto port = static_cast<std::uint16_t>(net::BoundPort(listener));
  loop.SetListener(listener);
  ASSERT_TRUE(loop.Start());

  WireClient peer;
  ASSERT_TRUE(peer.Connect(port));
  ASSERT_TRUE(peer.Send(peer.Request("GET", "var:x(1)@" + peer.Host(), 5)));
  MessageParser m;
  for (int i = 0; i < kReplies; ++i) {
    ASSERT_TRUE(peer.Read(&m, kReplyWaitMs)) << i;
    EXPECT_EQ(m.message.text.size(), kBody);
  }
  EXPECT_EQ(replier.refused, 0);
  loop.Stop();
}

}  // namespace
}  // namespace hub
