// The reader's hand-over to the user interface thread: each message, and
// the end of a reading that failed, is queued to the receiver's thread with
// QMetaObject::invokeMethod and handled there in the order read. A call
// that finds the receiver gone is dropped with its message.
#pragma once
#include <functional>
#include <string>

#include "debugger/kdm_reader.h"

class QObject;

class QtKdmSink : public KdmSink {
 public:
  using MessageHandler = std::function<void(const KdmMessage&)>;
  using FailureHandler = std::function<void(const std::string&)>;
  QtKdmSink(QObject* receiver, MessageHandler onMessage, FailureHandler onFailure);
  void Deliver(KdmMessage message) override;
  void Failed(std::string text) override;

 private:
  QObject* receiver_;
  MessageHandler onMessage_;
  FailureHandler onFailure_;
};
