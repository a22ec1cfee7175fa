// The TCP layer over loopback: address text, connect outcomes, the event set.
#include "net/poller.h"
#include "net/socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

TEST(Net, DottedAddressesOnly) {
  struct Case {
    const char* text;
    bool ok;
    std::uint32_t addr;
  } cases[] = {
      {"127.0.0.1", true, kLoopback},      {"0.0.0.0", true, 0},
      {"255.255.255.255", true, ~0u},      {"10.1.2.3", true, 0x0A010203},
      {"localhost", false, 0},             {"256.0.0.1", false, 0},
      {"1.2.3", false, 0},                 {"1.2.3.4.5", false, 0},
      {"1.2.3.4 ", false, 0},              {"", false, 0},
      {"1..2.3", false, 0},                {"0001.2.3.4", false, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t a = 0;
    EXPECT_EQ(net::ParseIPv4(c.text, &a), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(a, c.addr) << c.text;
      EXPECT_EQ(net::FormatIPv4(a), c.text);
    }
  }
}

TEST(Net, ConnectAcceptAndExchange) {
  // Port 0 lets the system pick a free port, which BoundPort then reports.
  int listener = net::TcpListen(kLoopback, 0, 5);
  ASSERT_GE(listener, 0);
  int port = net::BoundPort(listener);
  ASSERT_GT(port, 0);

  // The connect completes before anyone accepts, because the system finishes the handshake into
  // the listener's backlog.
  int client = net::TcpConnectStart(kLoopback, static_cast<std::uint16_t>(port));
  ASSERT_GE(client, 0);
  EXPECT_EQ(net::TcpConnectWait(client, 2000), net::ConnectResult::Connected);

  net::Poller poller;
  ASSERT_TRUE(poller.Ok());
  int tag = 0;
  ASSERT_TRUE(poller.Add(listener, &tag, false));
  net::PollEvent ev[4];
  bool woken = false;
  ASSERT_EQ(poller.Wait(ev, 4, 2000, &woken), 1);
  EXPECT_EQ(ev[0].tag, &tag);
  std::string peer;
  int server = net::TcpAccept(listener, &peer);
  ASSERT_GE(server, 0);
  EXPECT_EQ(peer, "127.0.0.1");
  // The queue is empty after one accept, so this shows that the listener does not block. LastError
  // has to be read before another call can replace it.
  EXPECT_EQ(net::TcpAccept(listener, nullptr), -1);
  EXPECT_TRUE(net::WouldBlock(net::LastError()));

  EXPECT_TRUE(net::SetKeepAlive(client, 90));
  EXPECT_TRUE(net::SetLingerZero(client));
  EXPECT_EQ(net::Send(client, "ping", 4), 4);
  char buf[8];
  // The listener is still in the set, but with nothing left to accept it stays quiet, so one event
  // is expected.
  ASSERT_TRUE(poller.Add(server, &peer, false));
  ASSERT_EQ(poller.Wait(ev, 4, 2000, &woken), 1);
  EXPECT_TRUE(ev[0].readable);
  EXPECT_EQ(net::Receive(server, buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "ping");

  // With linger set to zero, closing the client would reset the connection. Ending only the
  // sending side first lets the server read a plain end of stream.
  net::ShutdownSend(client);
  ASSERT_EQ(poller.Wait(ev, 4, 2000, &woken), 1);
  EXPECT_EQ(net::Receive(server, buf, sizeof buf), 0);   // orderly close
  net::Close(client);
  net::Close(server);
  net::Close(listener);
}

// A port that was just bound and closed has no listener. The refusal may arrive at once or only
// during the wait, so both paths are accepted.
TEST(Net, RefusedConnection) {
  int listener = net::TcpListen(kLoopback, 0, 5);
  ASSERT_GE(listener, 0);
  auto port = static_cast<std::uint16_t>(net::BoundPort(listener));
  net::Close(listener);
  int fd = net::TcpConnectStart(kLoopback, port);
  if (fd >= 0) {
    EXPECT_EQ(net::TcpConnectWait(fd, 2000), net::ConnectResult::Refused);
    net::Close(fd);
  } else {
    EXPECT_EQ(net::ErrorText(net::LastError()), net::ErrorText(ECONNREFUSED));
  }
}

TEST(Net, WakeEndsAWaitFromAnotherThread) {
  net::Poller poller;
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    poller.Wake();
  });
  net::PollEvent ev[2];
  bool woken = false;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(poller.Wait(ev, 2, 10000, &woken), 0);
  EXPECT_TRUE(woken);
  // Five seconds is well short of the 10000 ms timeout, so a wait that merely ran out would fail
  // here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  t.join();
  // The flag is still true from the first wait, so this call must clear it itself.
  EXPECT_EQ(poller.Wait(ev, 2, 0, &woken), 0);
  EXPECT_FALSE(woken);   // consumed
}

}  // namespace
