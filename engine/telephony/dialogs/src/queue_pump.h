// Hosts the calling thread's window-message queue in the Qt event loop while
// it lives: the devices a command dialog opens deliver their state changes
// through that queue.
#pragma once
#include <memory>

class QSocketNotifier;

class QueuePump {
 public:
  QueuePump();
  ~QueuePump();
  QueuePump(const QueuePump&) = delete;
  QueuePump& operator=(const QueuePump&) = delete;
  // Dispatches every message waiting now.
  static void PumpWaiting();

 private:
  std::unique_ptr<QSocketNotifier> m_notifier;
};
