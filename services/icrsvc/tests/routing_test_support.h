// Fixture of the routing service's tests: a fresh Windows and runtime
// folder, the simulated chassis, the log server registered for the log
// client, and a client of the mailslot protocol written from the protocol's
// header alone.
#pragma once
#include <gtest/gtest.h>

#include "icrsvc/routing_protocol.h"
#include "platform/wintypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One folder for the whole suite (the chassis is read once per process);
// the log and the call log are looked at from where each test began.
class RoutingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  // xdssim.ini: the boards present, and lines for their sections.
  static void Chassis(const std::vector<int>& boards, const std::string& extra = {});
  static void IcrSetting(const std::string& key, const std::string& value);
  // Waits for a line in WYX.log / a call in the chassis's call log.
  bool LogHas(const std::string& text, int timeoutMs = 10000) const;
  std::string Log() const;
  bool CallMade(const std::string& call, int timeoutMs = 10000) const;
  std::string Calls() const;
  // An unsolicited board message, as the chassis's control mailslot takes it.
  static void Inject(int board, int type, int sub, int argument);

  static std::string root_;
  std::size_t logMark_ = 0, callMark_ = 0;
};

// The switching object's side of the protocol.
class RoutingClient {
 public:
  RoutingClient();
  ~RoutingClient();
  const std::string& Name() const { return name_; }
  void Register() { Register(name_); }
  void Register(const std::string& slotName);
  void Command(routing::RoutingCommand cmd);
  void Raw(const std::vector<std::uint8_t>& bytes);
  // The next message on the client's mailslot; empty after the wait.
  std::vector<std::uint8_t> Next(int timeoutMs = 10000);
  std::optional<routing::RoutingReply> NextReply(int timeoutMs = 10000);

 private:
  std::string name_;
  HANDLE slot_, registrar_;
};

routing::RoutingCommand Cmd(std::int32_t opcode, std::uint8_t board);
