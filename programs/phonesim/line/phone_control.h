// What the phone asks of the simulated-phone control, and the six events it
// hears back. The dialog and the console phone are written against these two
// interfaces; CSimBackCtl is the one that talks to the real control.
#pragma once
#include <string>

// The control's event numbers.
enum class PhoneEvent { AppStart = 1, AppStop = 2, DigBufChanged = 3, DoCPA = 4, OffHook = 5, OnHook = 6 };

class PhoneEvents {
 public:
  virtual void OnAppStart() = 0;
  virtual void OnAppStop() = 0;
  virtual void OnDigBufChanged(const std::string& digits) = 0;
  virtual void OnDoCPA() = 0;
  virtual void OnOffHook() = 0;
  virtual void OnOnHook() = 0;

 protected:
  ~PhoneEvents() = default;
};

class PhoneControl {
 public:
  virtual ~PhoneControl() = default;
  virtual std::string GetANI() = 0;
  virtual void SetANI(const std::string& text) = 0;
  virtual std::string GetCallerName() = 0;
  virtual void SetCallerName(const std::string& text) = 0;
  virtual std::string GetDNIS() = 0;
  virtual void SetDNIS(const std::string& text) = 0;
  virtual bool GetbAppRunning() = 0;
  virtual void Disconnect() = 0;
  virtual void DoCPADialog() = 0;
  virtual void Ring() = 0;
  // 'digit' is the key's character code ('#' is 35).
  virtual void SendDigit(long digit) = 0;
  // The answer to a dial request: a call-progress result, then its reason.
  virtual void SetCPARESULT(long result) = 0;
  virtual void SetCPAREASON(long reason) = 0;
};
