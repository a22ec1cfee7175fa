// Messages the server forwards between clients: the forward and its answer
// back, and what the server holds for a destination that does not answer
// or does not read.
#include "forward_table.h"
#include "server_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hub {
namespace {

constexpr std::uint32_t kMost = ForwardTable::kMaxPerDestination;
constexpr std::uint32_t kBatch = 64;
const std::string kTrying = "100 Trying";
const std::string kQueueFull = "499 Internal Error (Queue Full)";

std::string StatusText(const MessageParser& m) { return std::to_string(m.status) + " " + m.reason; }

// A sender and a destination registered under their own names.
class ForwardTest : public HubServerTest {
 protected:
  void Pair(const std::string& prefix) {
    to_ = prefix + "-b";
    from_ = prefix + "-a";
    a_ = Registered(from_);
    b_ = Registered(to_);
  }
  std::string Post(std::uint32_t cseq, const std::string& body = "hi") const {
    return a_->Request("POST", to_ + "@" + a_->Host(), cseq, from_ + "@" + a_->Host(), body);
  }
  // 'count' POSTs from the first number on, a batch a write, each batch
  // acknowledged and read by the destination before the next.
  void ExpectRoomFor(std::uint32_t first, std::uint32_t count) {
    MessageParser m;
    for (std::uint32_t at = first; at < first + count; at += kBatch) {
      std::string batch;
      for (std::uint32_t c = at; c < at + kBatch; ++c) batch += Post(c);
      ASSERT_TRUE(a_->Send(batch));
      for (std::uint32_t c = at; c < at + kBatch; ++c) {
        ASSERT_EQ(StatusOf(*a_), kTrying) << c;
        ASSERT_TRUE(b_->Read(&m, kWaitMs)) << c;
        ASSERT_EQ(m.cseq, c);
      }
    }
  }

  std::string from_, to_;
  std::unique_ptr<WireClient> a_, b_;
};

TEST_F(ForwardTest, MessagesAreForwardedAndAnswered) {
  Pair("fwd");
  const std::string h = a_->Host();
  std::string post = "POST fwd-b@" + h + " NXCH/1.1\r\nContact:fwd-a@" + h +
                     "\r\nCSeq:POST 900\r\nContent-Length:2\r\nContent-Type:text;charset=utf8\r\nPriority:soon\r\n\r\nhi";
  ASSERT_TRUE(a_->Send(post));
  EXPECT_EQ(StatusOf(*a_), kTrying);
  MessageParser m;
  std::string raw;
  ASSERT_TRUE(b_->Read(&m, kWaitMs, &raw));
  EXPECT_EQ(raw, "POST fwd-b@" + h + " NXCH/1.1\r\nContact:fwd-a@" + h +
                     "\r\nCSeq:POST 900\r\nContent-Length:2\r\nContent-Type:text;charset=utf8\r\nPriority:urgent\r\n\r\nhi");
  ASSERT_TRUE(b_->Send("NXCH/1.1 499 Internal Error (Queue Full)\r\nCseq:POST 900\r\n\r\n"));
  EXPECT_EQ(StatusOf(*a_), kQueueFull);

  // A provisional answer and answers to nothing forwarded reach nobody.
  ASSERT_TRUE(b_->Send("NXCH/1.1 100 Trying\r\nCseq:POST 900\r\n\r\nNXCH/1.1 200 OK\r\nCseq:POST 900\r\n\r\n"
                       "NXCH/1.1 200 OK\r\nCseq:GET 901\r\n\r\n"));
  EXPECT_EQ(StatusOf(*a_, 300), "none");
}

// A destination that reads but never answers: past its most the sender is
// refused at once, an answer makes room again.
TEST_F(ForwardTest, ADestinationThatNeverAnswersIsRefusedPastItsMost) {
  Pair("mute");
  ExpectRoomFor(1, kMost);
  ASSERT_TRUE(a_->Send(Post(kMost + 1)));
  EXPECT_EQ(StatusOf(*a_), kQueueFull);
  MessageParser m;
  EXPECT_FALSE(b_->Read(&m, 300));

  ASSERT_TRUE(b_->Send("NXCH/1.1 200 OK\r\nCseq:POST 7\r\n\r\n"));
  EXPECT_EQ(StatusOf(*a_), "200 OK");
  ASSERT_TRUE(a_->Send(Post(kMost + 2)));
  EXPECT_EQ(StatusOf(*a_), kTrying);
  EXPECT_TRUE(b_->Read(&m, kWaitMs));
  EXPECT_EQ(m.cseq, kMost + 2);
}

// A name whose holder left and that another connection holds since: its
// forwards go to the new holder, whose answers reach the sender.
TEST_F(ForwardTest, ANameThatChangedHandsIsForwardedToItsNewHolder) {
  Pair("moved");
  MessageParser m;
  ASSERT_TRUE(a_->Send(Post(1)));
  ASSERT_EQ(StatusOf(*a_), kTrying);
  ASSERT_TRUE(b_->Read(&m, kWaitMs));
  b_->Close();
  // The name is free again once the server has seen the close.
  auto next = Connect();
  std::uint32_t cseq = 1;
  for (m.status = 0; m.status != 200 && cseq < 1000; ++cseq) {
    ASSERT_TRUE(next->Send(next->Register(to_, cseq)));
    ASSERT_TRUE(next->Read(&m, kWaitMs));
  }
  ASSERT_EQ(m.status, 200);

  ASSERT_TRUE(a_->Send(Post(2)));
  EXPECT_EQ(StatusOf(*a_), kTrying);
  ASSERT_TRUE(next->Read(&m, kWaitMs));
  EXPECT_EQ(m.cseq, 2u);
  ASSERT_TRUE(next->Send("NXCH/1.1 200 OK\r\nCseq:POST 2\r\n\r\n"));
  EXPECT_EQ(StatusOf(*a_), "200 OK");
}

// A destination that leaves with forwards it never answered: once the
// server has seen it go, it holds none of them.
TEST_F(ForwardTest, ADestinationThatLeftHoldsNoForwards) {
  Pair("gone");
  const std::size_t before = PendingForwards();
  MessageParser m;
  for (std::uint32_t c = 1; c <= 3; ++c) {
    ASSERT_TRUE(a_->Send(Post(c)));
    ASSERT_EQ(StatusOf(*a_), kTrying) << c;
    ASSERT_TRUE(b_->Read(&m, kWaitMs)) << c;
  }
  ASSERT_EQ(PendingForwards(), before + 3);
  b_->Close();
  EXPECT_TRUE(Becomes(PendingForwards, before)) << "the forwards to the closed destination were never let go: "
                                                << PendingForwards() - before << " held";
}

// A destination that does not read while more is sent to it than the
// server can hold for it: whatever was acknowledged reaches it once it
// reads, the rest was refused at once, and once it has answered, its whole
// room is free again.
TEST_F(ForwardTest, WhatWasAcknowledgedReachesADestinationThatPaused) {
  Pair("paused");
  const std::string body(15000, 'p');
  std::vector<std::uint32_t> acknowledged;
  std::uint32_t cseq = 0;
  MessageParser m;
  for (std::uint32_t sent = 0; sent <= kMost; sent += kBatch) {
    std::string batch;
    for (std::uint32_t i = 0; i < kBatch; ++i) batch += Post(++cseq, body);
    ASSERT_TRUE(a_->Send(batch));
    for (std::uint32_t i = 0; i < kBatch; ++i) {
      ASSERT_TRUE(a_->Read(&m, kWaitMs));
      if (StatusText(m) == kTrying) acknowledged.push_back(m.cseq);
      else ASSERT_EQ(StatusText(m), kQueueFull) << m.cseq;
    }
  }
  ASSERT_FALSE(acknowledged.empty());
  ASSERT_LT(acknowledged.size(), cseq) << "more was sent than the server can hold";

  for (std::uint32_t c : acknowledged) {
    ASSERT_TRUE(b_->Read(&m, kWaitMs)) << c;
    ASSERT_EQ(m.cseq, c);
    ASSERT_EQ(m.message.text.size(), body.size());
  }
  // Nothing refused follows: the next message is the one sent next.
  ASSERT_TRUE(a_->Send(Post(++cseq)));
  EXPECT_EQ(StatusOf(*a_), kTrying);
  ASSERT_TRUE(b_->Read(&m, kWaitMs));
  EXPECT_EQ(m.cseq, cseq);
  acknowledged.push_back(cseq);

  std::string answers;
  for (std::uint32_t c : acknowledged) answers += "NXCH/1.1 200 OK\r\nCseq:POST " + std::to_string(c) + "\r\n\r\n";
  ASSERT_TRUE(b_->Send(answers));
  for (std::uint32_t c : acknowledged) {
    ASSERT_TRUE(a_->Read(&m, kWaitMs)) << c;
    ASSERT_EQ(StatusText(m), "200 OK") << c;
  }
  ExpectRoomFor(cseq + 1, kMost);
}

TEST(ForwardTableTest, EachDestinationHoldsItsMostAndOneThatLeftIsForgotten) {
  ForwardTable t;
  for (std::uint32_t c = 1; c <= kMost; ++c) ASSERT_TRUE(t.Remember(1, c, 7));
  EXPECT_FALSE(t.Remember(1, kMost + 1, 7));
  std::uint64_t replaced = 0;
  EXPECT_TRUE(t.Remember(1, 5, 9, &replaced));   // the same number replaces its sender
  EXPECT_EQ(replaced, 7u);
  EXPECT_TRUE(t.Remember(2, 5, 8, &replaced));   // another destination has its own room
  EXPECT_EQ(replaced, 0u);
  EXPECT_EQ(t.Take(1, 5), 9u);
  EXPECT_EQ(t.Take(1, 5), 0u);
  EXPECT_TRUE(t.Remember(1, kMost + 1, 7));

  t.ForgetDestination(1);
  EXPECT_EQ(t.Take(1, 1), 0u);
  EXPECT_EQ(t.Take(1, kMost + 1), 0u);
  EXPECT_EQ(t.Take(2, 5), 8u);
  for (std::uint32_t c = 1; c <= kMost; ++c) ASSERT_TRUE(t.Remember(1, c, 7));
}

// A forward the destination could not take leaves the table as it was.
TEST(ForwardTableTest, AWithdrawnForwardLeavesNoTrace) {
  ForwardTable t;
  for (std::uint32_t c = 1; c < kMost; ++c) ASSERT_TRUE(t.Remember(1, c, 7));
  std::uint64_t replaced = 0;
  ASSERT_TRUE(t.Remember(1, kMost, 7, &replaced));
  t.Withdraw(1, kMost, replaced);
  EXPECT_EQ(t.Take(1, kMost), 0u);
  ASSERT_TRUE(t.Remember(1, 3, 9, &replaced));
  t.Withdraw(1, 3, replaced);
  EXPECT_EQ(t.Take(1, 3), 7u) << "the sender it replaced is back";
  EXPECT_TRUE(t.Remember(1, kMost + 1, 7));
  EXPECT_TRUE(t.Remember(1, kMost + 2, 7));
  EXPECT_FALSE(t.Remember(1, kMost + 3, 7));
}

}  // namespace
}  // namespace hub
