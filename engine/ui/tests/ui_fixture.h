// Widget test fixture: an engine brought up inside the test process (its
// window on this thread), recorders for boxes, file choices and stop requests.
#pragma once
#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"

struct Box {
  QString text, caption;
  unsigned flags;
};

class UiTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Engine parts with this settings text.
  void start_engine(const std::string& pym = "[GUI]\nStopIfNoTasks=0\n");
  // Runs 'step' once the next modal dialog is up.
  static void when_modal(std::function<void(class QWidget*)> step);
  std::string setting(const std::string& section, const std::string& key) const;

  std::unique_ptr<RunDir> dir;
  std::vector<Box> boxes;
  int boxAnswer = 1;
  std::vector<QString> files;   // answers of the file choosers, in order
  std::vector<std::pair<int, std::string>> stops;
  bool started = false;
};
