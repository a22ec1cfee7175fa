// The fixture: message boxes recorded through the platform's hook, the
// previous hook put back, no modal dialog left unanswered and no step left
// waiting for a window.
#include <mutex>

#include "modal_watchdog.h"
#include "pending_steps.h"
#include "platform/debug.h"
#include "qeltest/gui.h"

namespace qeltest {

// Boxes may come from any thread: the engine's and the device layer's too.
struct GuiTest::Recorder {
  mutable std::mutex m;
  std::vector<Box> boxes;
  int answer = 0;
  plat::MessageBoxHook previous;
};

void GuiTest::SetUp() {
  recorder_ = std::make_shared<Recorder>();
  recorder_->previous = plat::SetMessageBoxHook(
      [r = recorder_](const std::string& text, const std::string& caption, UINT type) {
        std::lock_guard lock(r->m);
        r->boxes.push_back({QString::fromStdString(text), QString::fromStdString(caption), type});
        return r->answer ? r->answer : plat::DefaultButton(type);
      });
  watchdog_ = std::make_shared<ModalWatchdog>();
}

void GuiTest::TearDown() {
  watchdog_.reset();
  plat::SetMessageBoxHook(recorder_->previous);
  if (int left = drop_pending_steps())
    ADD_FAILURE() << left << " step(s) waiting for a modal dialog or a menu never ran";
}

std::vector<Box> GuiTest::boxes() const {
  std::lock_guard lock(recorder_->m);
  return recorder_->boxes;
}

void GuiTest::clear_boxes() {
  std::lock_guard lock(recorder_->m);
  recorder_->boxes.clear();
}

void GuiTest::answer_boxes(int button) {
  std::lock_guard lock(recorder_->m);
  recorder_->answer = button;
}

}  // namespace qeltest
