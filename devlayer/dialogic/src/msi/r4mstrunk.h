// CR4MsTrunk: one station of an MSI station board as a trunk. The
// application plays the exchange: an inbound call is the telephone going off
// hook, an outbound call rings it (with caller ID, a distinctive cadence or
// a zip tone), and a disconnect takes the loop battery away. The MSI calls
// that block (battery off, zip tone, message-waiting lamp) run on short
// worker threads that report back by technology message. Errors are
// reported under the source "R4MsTrunk", those of the parameters under
// "R4MsTrunkGS".
#pragma once
#include <ctime>

#include "srldev.h"
#include "velim/trunkdev.h"

class CSrlEvent;

class CR4MsTrunk : public CTrunkDev {
 public:
  static constexpr int kTextSize = 128;
  static constexpr int kNameSize = 32;
  static constexpr int kMaxCallerIdValue = 125;
  // Technology messages and timers.
  static constexpr unsigned char kMsgZipDone = 0, kMsgIndicatorDone = 1, kMsgBatteryOff = 2;
  static constexpr unsigned char kTimerDisconnect = 0, kTimerFlash = 1, kTimerLoopOff = 2;

  CR4MsTrunk() = default;
  ~CR4MsTrunk() override;

  static TECHTYPE GetClassTechType() { return TECHTYPE_R4MsTrunk; }
  static RESTYPE GetClassResType() { return RESTYPE_Trunk; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);

  TECHTYPE GetTechType() override { return TECHTYPE_R4MsTrunk; }
  bool GetDependentServerResType(RESTYPE* res) override;
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override { return GetClassRouterInfoFactory(factory); }
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent& event) override;
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;
  bool DoGetInt(REGID id, const int* indexes, int count, int* value) override;
  bool DoGetBool(REGID id, const int* indexes, int count, bool* value) override;
  bool DoSetInt(REGID id, const int* indexes, int count, int value) override;
  bool DoSetBool(REGID id, const int* indexes, int count, bool value) override;
  bool DoSetStr(REGID id, const int* indexes, int count, const char* value) override;
  bool OnTechMsg(int n, WPARAM wParam, LPARAM lParam) override;
  bool OnTechTimer(int timer) override;

  bool NeedMediaForDial(bool* need) override { return *need = false, true; }
  bool NeedMediaForCPA(bool* need) override { return *need = false, true; }
  bool NeedMediaForIncomingCall(bool* need) override { return *need = m_acceptByDialTone, true; }
  bool DoCall() override;
  bool DoTransfer(long consultation) override;
  bool DoHold() override;
  bool DoRetrieve() override;
  bool DoAccept() override;
  bool DoReject() override { return true; }
  bool DoDisconnect() override;
  bool DoBlock() override { return StartBatteryOff(); }
  bool DoUnBlock() override;
  bool DoEnableIncomingCalls() override { return BatteryOn(); }
  bool DoDisableIncomingCalls() override { return StartBatteryOff(); }
  bool DoIsANISupported(bool* supported) override { return *supported = false, true; }
  bool DoIsANIAvailable(bool* ani, bool* name) override { return *ani = *name = false, true; }
  bool DoGetANI(char* buffer, int size, int* length) override;
  bool DoIsDNISSupported(bool* supported) override { return *supported = false, true; }
  bool DoIsDNISAvailable(bool* available) override { return *available = false, true; }
  bool DoGetDNIS(char* buffer, int size, int* length) override;
  bool DoGetCallerName(char* buffer, int size, int* length) override;
  bool OnMediaCommandComplete(bool result) override;

  // The caller-ID text of an outbound ring made at 'now'; false after error 22.
  bool BuildCallerId(std::time_t now, char* text);
  // One caller-ID field: prefix (one character or longer value) and the
  // value with ':' escaped; false after error 23 or 24.
  bool BuildCallerIdField(const char* value, const char* shortPrefix, const char* longPrefix, char* field);
  int Handle() const { return m_srl.GetSrlHandle(); }

 private:
  bool BatteryOn();
  bool StartBatteryOff();
  bool StartIndicatorThread(bool on);
  void CloseStation();
  bool OnSignal(unsigned short what);
  bool OnLoopOff(bool fromTimer);
  bool OnLoopOn();
  bool OnFlashHook();
  bool OnRingAns();
  bool OnRingDone();
  bool OnRingStop();
  bool OnGlare();
  bool OnZipDone(bool ok);
  bool OnBatteryOffDone(bool ok);
  bool OnDisconnectDone();
  bool EndFlashWait(bool result);
  bool StartFlashWait(int seconds);
  bool ToConnected(bool first, bool second);
  bool SetBoardParm(const int* indexes, int count, int value);
  bool Idle(int line);
  bool To(DEVSTATE state, int line, bool ok = true);
  static void OnSrlEvent(void* user, const CSrlEvent& event);

  CR4SrlDev m_srl;
  char m_name[kNameSize] = {};
  char m_display[kTextSize] = {};
  char m_callerName[kTextSize] = {};
  char m_callerNumber[kTextSize] = {};
  int m_disconnectMs = 1500;
  int m_ringCount = 255;
  int m_cadence = 0;
  bool m_loopOnIsInbound = true;
  bool m_acceptByDialTone = true;
  bool m_outboundByRing = true;
  bool m_outboundByZipTone = false;
  bool m_disconnectByBatteryOff = true;
  bool m_zipRunning = false;
  bool m_flashSeen = false;
  bool m_waitingFlash = false;
  bool m_dm3 = false;
  bool m_waitForConnect = false;
  bool m_messageIndicator = false;
  bool m_acceptAborted = false;
  int m_maxLoopOffWait = 3000;
};
