/*
 * Moves each message or failure text into a queued call that runs later on the receiver's thread.
 * The handler is copied into that call, so a pending one does not need the sink to exist still.
 */
#include "debugger/kdm_qt_sink.h"

#include <QMetaObject>
#include <QObject>

QtKdmSink::QtKdmSink(QObject* receiver, MessageHandler onMessage, FailureHandler onFailure)
    : receiver_(receiver), onMessage_(std::move(onMessage)), onFailure_(std::move(onFailure)) {}

void QtKdmSink::Deliver(KdmMessage message) {
  QMetaObject::invokeMethod(
      receiver_, [handler = onMessage_, m = std::move(message)] { handler(m); }, Qt::QueuedConnection);
}

void QtKdmSink::Failed(std::string text) {
  QMetaObject::invokeMethod(
      receiver_, [handler = onFailure_, t = std::move(text)] { handler(t); }, Qt::QueuedConnection);
}
