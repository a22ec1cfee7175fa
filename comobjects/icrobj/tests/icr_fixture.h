// The board switching object created by ProgID in a private folder, with the
// fake log server and (unless a test runs without one) the fake routing
// service; a sink records its events.
#pragma once
#include "icrobj.h"
#include "fake_log_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "com/connpoint.h"

namespace icrtest {

class EventSink final : public _IIcrObjEventsSink {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }
  HRESULT OperationComplete(LONG board, VARIANT_BOOL result) override;
  HRESULT StateChange(LONG board, LONG oldState, LONG newState) override;
  HRESULT RingStatus(LONG board, LONG ring, VARIANT_BOOL status) override;

  std::vector<std::string> events;
  std::function<void()> onOperationComplete;

 private:
  ULONG refs_ = 1;
};

class IcrFixture : public ::testing::Test {
 protected:
  // 'service': start the fake routing service with these arguments, kRings
  // standing for a file of the ring events 'rings'.
  static void SetUpMachine(bool service, const std::vector<std::string>& serviceArgs, const std::string& rings);
  static constexpr const char* kRings = "@RINGS@";
  static void TearDownMachine();
  void SetUp() override;
  void TearDown() override;

  // The commands the service received, one line of hexadecimal bytes each.
  static std::vector<std::string> Commands();
  static bool WaitForEvent(const EventSink& sink, const std::string& event, int ms = 5000);
  static std::string LastError();

  static std::string dir_;
  static FakeLogServer* log_;
  static HANDLE service_;
  EventSink sink;
  com::ComPtr<IIcrObj> icr;

 private:
  com::ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

VARIANT Int(long v);
VARIANT Missing();

}  // namespace icrtest
