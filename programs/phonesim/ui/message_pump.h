// Hands this thread's window messages (the control's telephone window
// among them) to their windows from inside the Qt event loop.
#pragma once
#include <QObject>

class QSocketNotifier;

class MessagePump : public QObject {
 public:
  explicit MessagePump(QObject* parent = nullptr);
  // Handles every message waiting now.
  static void PumpWaiting();

 private:
  QSocketNotifier* notifier_;
};
