// The notification sink of the Nuance speech channels: traces every
// notification the recognition client hands it and calls the handler of the
// notification's type. Each handler of the adapter itself only reports that
// nothing handles the notification; a channel derives from the adapter and
// overrides the handlers it acts on.
#pragma once
#include "speech/rcapi.h"

// The handlers in slot order, each with the notification types it receives.
// Types 57, 58, 61, negative ones and those above 64 have none: they are
// dropped after the trace line.
#define VELIM_NOTIFICATION_HANDLERS(X) \
  X(HandleAcknowledgment, 0, 16)       \
  X(HandleType17, 17, 17)              \
  X(HandleType18, 18, 18)              \
  X(HandleType19, 19, 19)              \
  X(HandleType20, 20, 20)              \
  X(HandleType21, 21, 21)              \
  X(HandleType22, 22, 22)              \
  X(HandleType23, 23, 23)              \
  X(HandleType24, 24, 24)              \
  X(HandleType25, 25, 25)              \
  X(HandleType26, 26, 26)              \
  X(HandleRecordingStopped, 27, 27)    \
  X(HandleType28, 28, 28)              \
  X(HandleRecognitionStopped, 29, 29)  \
  X(HandleType30, 30, 30)              \
  X(HandleType31, 31, 31)              \
  X(HandleType32, 32, 32)              \
  X(HandleType33, 33, 33)              \
  X(HandleType34, 34, 34)              \
  X(HandleType35, 35, 35)              \
  X(HandleType36, 36, 36)              \
  X(HandleType39, 39, 39)              \
  X(HandleType40, 40, 40)              \
  X(HandleType41, 41, 41)              \
  X(HandleType42, 42, 42)              \
  X(HandleType43, 43, 43)              \
  X(HandleType44, 44, 44)              \
  X(HandleType45, 45, 45)              \
  X(HandleType46, 46, 46)              \
  X(HandleType47, 47, 47)              \
  X(HandleType48, 48, 48)              \
  X(HandleType49, 49, 49)              \
  X(HandleType50, 50, 50)              \
  X(HandleType51, 51, 51)              \
  X(HandleType52, 52, 52)              \
  X(HandleType53, 53, 53)              \
  X(HandleType54, 54, 54)              \
  X(HandleType55, 55, 55)              \
  X(HandleType56, 56, 56)              \
  X(HandleType59, 59, 59)              \
  X(HandleType60, 60, 60)              \
  X(HandleType62, 62, 62)              \
  X(HandleType37, 37, 37)              \
  X(HandleType38, 38, 38)              \
  X(HandleType63, 63, 63)              \
  X(HandleType64, 64, 64)

class VelimNotifiableAdapter : public Notifiable {
 public:
  VelimNotifiableAdapter() = default;
  // With entry lines on: "[name] NotifiableAdapter::Process(number, name
  // text)"; then the type's handler. Answers 0.
  int Process(const Notification& notification) override;
  ~VelimNotifiableAdapter() override = default;
  // Stores the value and answers it.
  virtual int SetValue(int value);
  // With entry lines on: the "Process" line with ". No Handler".
  virtual void OnUnhandled(const Notification& notification);
#define VELIM_DECLARE_HANDLER(name, first, last) virtual void name(const Notification& notification);
  VELIM_NOTIFICATION_HANDLERS(VELIM_DECLARE_HANDLER)
#undef VELIM_DECLARE_HANDLER

  // At most 31 characters of 'name' (null: empty), shown in every line.
  void SetName(const char* name);
  const char* GetName() const { return m_name; }
  int GetValue() const { return m_value; }

 private:
  int m_value = 0;
  char m_name[32] = {};
};
