// A hub server in this process for the tests that drive it over loopback
// with raw clients.
#pragma once
#include "hub_server.h"
#include "server_connections.h"
#include "server_resources.h"
#include "wire_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace hub {

inline constexpr int kWaitMs = 3000;

class HubServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerOptions options;
    options.port = 0;
    options.limits.partialTimeout = std::chrono::milliseconds(400);
    server_ = std::make_unique<HubServer>(nullptr);
    std::string error;
    ASSERT_TRUE(server_->Start(options, &error)) << error;
    port_ = static_cast<std::uint16_t>(server_->Port());
  }
  void TearDown() override { server_->Stop(); }
  void Restart(const ServerOptions& options) {
    server_->Stop();
    std::string error;
    ASSERT_TRUE(server_->Start(options, &error)) << error;
    port_ = static_cast<std::uint16_t>(server_->Port());
  }

  std::unique_ptr<WireClient> Connect() {
    auto c = std::make_unique<WireClient>();
    EXPECT_TRUE(c->Connect(port_));
    return c;
  }
  // A connection registered under 'name' (names are unique per process, so
  // every test uses its own).
  std::unique_ptr<WireClient> Registered(const std::string& name) {
    auto c = Connect();
    EXPECT_TRUE(c->Send(c->Register(name, 1)));
    MessageParser m;
    EXPECT_TRUE(c->Read(&m, kWaitMs));
    EXPECT_EQ(m.status, 200) << name;
    return c;
  }
  // The connections the server holds; a client's close reaches them when
  // the server's loop gets to it.
  static int Connections() { return ServerConnectionListMgr::Shared().GetConnectionCount(); }
  static bool ConnectionsBecome(int n) { return Becomes(Connections, n); }
  // The forwards the server waits to see answered, of every test so far.
  static std::size_t PendingForwards() { return ServerResourceMgr::Shared().PendingForwards(); }
  // Whether what 'get' reads becomes n within the wait (the server's loop
  // changes it when it gets to a client's step).
  template <class Get, class T>
  static bool Becomes(Get get, T n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (get() != n) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  static std::string StatusOf(WireClient& c, int timeoutMs = kWaitMs) {
    MessageParser m;
    if (!c.Read(&m, timeoutMs)) return "none";
    return std::to_string(m.status) + " " + m.reason;
  }

  std::unique_ptr<HubServer> server_;
  std::uint16_t port_ = 0;
};

}  // namespace hub
