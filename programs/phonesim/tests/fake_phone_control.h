// A stand-in for the simulated-phone control in the dialog's tests: keeps
// the texts it is given and records every call in order.
#pragma once
#include <string>
#include <vector>

#include "phone_control.h"

// Setters keep the text and log the call as its name, a space and the value, so an empty text
// leaves a trailing space ("SetANI "). Getters log nothing, so reading a text does not disturb a
// comparison of calls. The fields are public so that a test can change a text or appRunning behind
// the dialog's back.
class FakePhoneControl final : public PhoneControl {
 public:
  std::string GetANI() override { return ani; }
  void SetANI(const std::string& text) override { ani = text; calls.push_back("SetANI " + text); }
  std::string GetCallerName() override { return callerName; }
  void SetCallerName(const std::string& text) override {
    callerName = text;
    calls.push_back("SetCallerName " + text);
  }
  std::string GetDNIS() override { return dnis; }
  void SetDNIS(const std::string& text) override { dnis = text; calls.push_back("SetDNIS " + text); }
  bool GetbAppRunning() override { return appRunning; }
  void Disconnect() override { calls.push_back("Disconnect"); }
  void DoCPADialog() override { calls.push_back("DoCPADialog"); }
  void Ring() override { calls.push_back("Ring"); }
  // The key is logged as the decimal number received: the key 4 appears as "SendDigit 52".
  void SendDigit(long digit) override { calls.push_back("SendDigit " + std::to_string(digit)); }
  void SetCPARESULT(long result) override { calls.push_back("SetCPARESULT " + std::to_string(result)); }
  void SetCPAREASON(long reason) override { calls.push_back("SetCPAREASON " + std::to_string(reason)); }

  std::string ani, dnis, callerName;
  bool appRunning = false;
  std::vector<std::string> calls;
};
