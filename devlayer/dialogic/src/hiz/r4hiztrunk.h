// CR4HizTrunk: a passive trunk that follows the calls on one channel of a
// span tapped by a pair of digital boards (high-impedance monitoring). The
// call-logging library logs the span's messages on one handle per board
// pair; a handler on the event thread routes each message to the device of
// its channel, where setup, connect, disconnect and release complete drive
// the trunk states. Errors are reported under "R4HizTrunk".
#pragma once
#include "velim/trunkdev.h"

class CHizEvent;

class CR4HizTrunk : public CTrunkDev {
 public:
  static constexpr int kOpenNameSize = 128;
  static constexpr int kMessageNameSize = 64;
  static constexpr int kNumberSize = 128;

  CR4HizTrunk();
  ~CR4HizTrunk() override;

  static TECHTYPE GetClassTechType() { return TECHTYPE_R4HizTrunk; }
  static RESTYPE GetClassResType() { return RESTYPE_Trunk; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);
  // The device index of a channel of the board pair named by 'openName'
  // (board x 256 + channel); false with the report when the name has no
  // user-side board.
  static bool DeviceIndex(const char* openName, int channel, int* index, bool fromHandler);

  TECHTYPE GetTechType() override { return TECHTYPE_R4HizTrunk; }
  bool GetDependentServerResType(RESTYPE* res) override;
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override;
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent& event) override;
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;
  bool DoGetInt(REGID id, const int* indexes, int count, int* value) override;
  bool DoGetStr(REGID id, const int* indexes, int count, char* buffer, int size, int* needed) override;

  bool NeedMediaForDial(bool* need) override;
  bool NeedMediaForCPA(bool* need) override;
  bool NeedMediaForIncomingCall(bool* need) override;
  bool NeedMediaForRemoteDisconnect(bool* need) override;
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

  int Handle() const { return m_handle; }

 private:
  bool ReadProfile();
  bool ReadName(REGID id, char* buffer, int size, int code, const char* what);
  bool OpenShared();
  void CloseShared();
  bool OnMessage(const CHizEvent& event);
  bool OnSetup();
  bool OnConnect();
  bool OnDisconnect();
  bool OnReleaseComplete();
  void Missed() { ++m_missedCalls; }
  bool Set(DEVSTATE state, int line);
  bool SetSelf(DEVSTATE state, int line);
  bool BadState(const char* where);
  bool CheckIdleForCalls(int stateCode, int subStateCode, const char* verb);

  int m_handle = -1;
  bool m_startLibraries = false;
  int m_channel = 0;
  int m_eventMask = 0;
  int m_partnerSlot = -1;
  int m_missedCalls = 0;
  bool m_setupWhileRemoteDisconnected = false;
  int m_messageSide = -1;
  DEVSTATE m_selfSet = DEVSTATE_Undefined;
  bool m_registered = false;
  char m_openName[kOpenNameSize] = {};
  char m_setupName[kMessageNameSize] = {};
  char m_connectName[kMessageNameSize] = {};
  char m_disconnectName[kMessageNameSize] = {};
  char m_releaseName[kMessageNameSize] = {};
  char m_called[kNumberSize] = {};
  char m_calling[kNumberSize] = {};
  char m_messageName[32] = {};
  char m_messageText[127] = {};
};
