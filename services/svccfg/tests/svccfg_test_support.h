// Fixture of svccfg's tests: a fresh Windows and runtime folder with the
// fake service manager, QEL.INI [Service] pointing at a test engine, svccfg
// run as a program, and recorded message boxes.
#pragma once
#include <gtest/gtest.h>

#include "platform/wintypes.h"

#include <string>
#include <utility>
#include <vector>

class SvcTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void Service(const std::string& key, const std::string& value);
  // svccfg's exit code.
  int Svccfg(const std::vector<std::string>& args) const;
  // The fake manager's record of the service.
  std::string Conf() const;
  bool Reaches(DWORD state, int timeoutMs = 20000) const;
  bool FileAppears(const std::string& path, int timeoutMs = 20000) const;
  // Installs svccfg as the service over the fake engine, starts it and
  // waits until it runs.
  void StartFakeEngineService();
  // Stops a service that still runs, so no process outlives the test.
  void StopLeftOver();

  std::string root_, work_;
  std::vector<std::pair<std::string, std::string>> boxes_;
};
