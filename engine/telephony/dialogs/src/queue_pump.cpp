/*
 * Dispatches the thread's window messages whenever Qt finds the queue's descriptor readable.
 */
#include "queue_pump.h"

#include <QSocketNotifier>

#include "platform/window.h"

QueuePump::QueuePump()
    : m_notifier(std::make_unique<QSocketNotifier>(plat::QueueFd(), QSocketNotifier::Read)) {
  QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [] { PumpWaiting(); });
  // Takes what was queued before the notifier existed.
  PumpWaiting();
}

QueuePump::~QueuePump() = default;

void QueuePump::PumpWaiting() {
  MSG msg{};
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}
