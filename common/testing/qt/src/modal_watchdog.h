// Watches for a modal dialog or a menu that no step waits for: its exec()
// would wait for a user who never comes, and the test would hang. Once such
// a window has stayed up for the harness's wait bound, the test fails with
// its text and it is closed, so the test goes on to its end.
#pragma once
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qeltest {

class ModalWatchdog {
 public:
  ModalWatchdog();

 private:
  void check();

  QTimer timer_;
  QPointer<QWidget> seen_;
  QElapsedTimer since_;
};

}  // namespace qeltest
