/*
 * Watches the message queue's descriptor through Qt and, whenever it turns readable, dispatches
 * messages until the queue is empty.
 */
#include "message_pump.h"

#include <QSocketNotifier>

#include "platform/window.h"

MessagePump::MessagePump(QObject* parent)
    : QObject(parent), notifier_(new QSocketNotifier(plat::QueueFd(), QSocketNotifier::Read, this)) {
  connect(notifier_, &QSocketNotifier::activated, this, &MessagePump::PumpWaiting);
  // Handles messages that were queued before the notifier existed.
  PumpWaiting();
}

void MessagePump::PumpWaiting() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}
