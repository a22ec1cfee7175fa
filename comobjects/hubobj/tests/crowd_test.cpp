// Destinations that leave the server together while it holds forwards
// for each of them.
#include "destination_crowd.h"
#include "forward_table.h"
#include "server_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace hub {
namespace {

constexpr std::uint32_t kMost = ForwardTable::kMaxPerDestination;

// Destinations that each hold their most of unanswered forwards leave all
// at once (as many as the connection table takes beside the sender and a
// newcomer): each is forgotten at the cost of its own forwards, so the
// newcomer's registration is answered soon after.
TEST_F(HubServerTest, ANewClientIsAnsweredWhenFullDestinationsLeaveTogether) {
  constexpr int kDestinations = kMaxServerConnections - 2;
  // Far beyond what forgetting them takes, far below what walking the whole
  // table for each took.
  constexpr int kNewcomerWaitMs = 20000;
  DestinationCrowd crowd;
  ASSERT_TRUE(crowd.Gather(port_, kDestinations, "crowd"));
  auto sender = Registered("crowd-sender");
  ASSERT_EQ(crowd.Fill(*sender, kMost), static_cast<std::size_t>(kDestinations) * kMost);
  crowd.Leave();
  auto newcomer = Connect();
  ASSERT_TRUE(newcomer->Send(newcomer->Register("crowd-newcomer", 1)));
  EXPECT_EQ(StatusOf(*newcomer, kNewcomerWaitMs), "200 OK");
}

}  // namespace
}  // namespace hub
