// CSimTrunk: the simulated telephone seen as one trunk. Call control travels
// as "SPM_COMMAND" window messages between the trunk's hidden window and the
// phonesim program's hidden "SIMPHIDDEN" window; the phone is started from
// phonesim.ini [Program] ExePath when no such window exists, at the open and
// when a call the line places finds that the phone's window has gone.
// Errors are reported with the source "SimTrunk".
#pragma once
#include "velim/trunkdev.h"

class CRouterInfoFactory;

constexpr int kSimAniSize = 31;         // 30 characters and the terminator
constexpr int kSimCallerNameSize = 63;  // 62 characters and the terminator

class CSimTrunk : public CTrunkDev {
 public:
  CSimTrunk();
  ~CSimTrunk() override;

  static TECHTYPE GetClassTechType() { return TECHTYPE_SimTrunk; }
  static RESTYPE GetClassResType() { return RESTYPE_Trunk; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);

  TECHTYPE GetTechType() override { return TECHTYPE_SimTrunk; }
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent& event) override;
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override;
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;
  bool GetDependentServerResType(RESTYPE* res) override;
  bool OnTechMsg(int n, WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

  bool NeedMediaForDial(bool* need) override;
  bool NeedMediaForCPA(bool* need) override;
  bool NeedMediaForIncomingCall(bool* need) override;
  bool DoCall() override;
  bool DoTransfer(long consultation) override;
  bool DoHold() override;
  bool DoRetrieve() override;
  bool DoAccept() override;
  bool DoReject() override;
  bool DoDisconnect() override;
  bool DoBlock() override;
  bool DoUnBlock() override;
  bool DoEnableIncomingCalls() override;
  bool DoDisableIncomingCalls() override;
  bool DoIsANISupported(bool* supported) override;
  bool DoIsANIAvailable(bool* ani, bool* callerName) override;
  bool DoGetANI(char* buffer, int size, int* length) override;
  bool DoIsDNISSupported(bool* supported) override;
  bool DoIsDNISAvailable(bool* available) override;
  bool DoGetDNIS(char* buffer, int size, int* length) override;
  bool DoGetCallerName(char* buffer, int size, int* length) override;

  bool SendPhoneSimCommand(int code, LPARAM value);
  bool SendPhoneSimCmdStr(int code, const char* text);

 private:
  bool FindOrStartPhone();
  bool StartPhone();
  bool OnPhoneCommand(WPARAM code, LPARAM value);
  bool OnDigit(char digit);
  bool OnRing();
  bool OnRemoteHangUp();
  bool OnCPAResult(LPARAM value);
  bool ReadAtom(LPARAM atom, char* field, int size, int code, const char* what);
  bool SendGoodbye();
  // Posts one command; a phone window that has gone is forgotten. False
  // without a report; PostFailed reports error 11.
  bool PostToPhone(int code, LPARAM value);
  bool PostFailed();
  // With the phone's window gone the line looks for a phone again (one
  // started since, by hand or by another line) or, when 'mayStart', starts
  // one as the open does; the phone it reaches is told the trunk first.
  bool SendToPhone(int code, LPARAM value, bool mayStart);
  bool SendText(int code, const char* text, bool mayStart);
  bool ReachPhone(bool mayStart);
  // The trunk's window, the application's start and the line's state.
  bool IntroduceTrunk(LPARAM lineState);
  void ClearMembers();

  HWND m_hPhoneWnd = 0;
  UINT m_uCommandMsg = 0;
  char m_szANI[kSimAniSize] = {};
  char m_szDNIS[kSimAniSize] = {};
  char m_szCallerName[kSimCallerNameSize] = {};
};
