// CSimBackCtl: the simulated-phone control ("Halvern.SimBack.9.2") hosted by
// the phone, called by dispatch number; its events go to a PhoneEvents.
#pragma once
#include <memory>
#include <string>

#include "com/connpoint.h"
#include "phone_control.h"

class CSimBackCtl final : public PhoneControl {
 public:
  // Creates the control and connects its events to 'events'; null, with the
  // reason in 'error', when the control cannot be created.
  static std::unique_ptr<CSimBackCtl> Create(PhoneEvents& events, std::string* error);
  ~CSimBackCtl() override;

  std::string GetANI() override { return GetText(kANI); }
  void SetANI(const std::string& text) override { SetText(kANI, text); }
  std::string GetCallerName() override { return GetText(kCallerName); }
  void SetCallerName(const std::string& text) override { SetText(kCallerName, text); }
  std::string GetDNIS() override { return GetText(kDNIS); }
  void SetDNIS(const std::string& text) override { SetText(kDNIS, text); }
  bool GetbAppRunning() override;
  void Disconnect() override { Call(kDisconnect); }
  void DoCPADialog() override { Call(kDoCPADialog); }
  void Ring() override { Call(kRing); }
  void SendDigit(long digit) override;
  void SetCPARESULT(long result) override { SetLong(kCPARESULT, result); }
  void SetCPAREASON(long reason) override { SetLong(kCPAREASON, reason); }

 private:
  enum Member : DISPID {
    kANI = 1,
    kCPAREASON = 2,
    kCPARESULT = 3,
    kCallerName = 4,
    kDNIS = 5,
    kbAppRunning = 11,
    kDisconnect = 13,
    kDoCPADialog = 14,
    kRing = 15,
    kSendDigit = 16,
  };
  class Sink;

  CSimBackCtl() = default;
  HRESULT Invoke(DISPID id, WORD flags, VARIANT* args, UINT count, VARIANT* result);
  void Call(DISPID id) { Invoke(id, DISPATCH_METHOD, nullptr, 0, nullptr); }
  std::string GetText(DISPID id);
  void SetText(DISPID id, const std::string& text);
  void SetLong(DISPID id, long value);

  com::ComPtr<IDispatch> control_;
  com::ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};
