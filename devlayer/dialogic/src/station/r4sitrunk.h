// CR4SiTrunk: one digital station of a station-interface board as a trunk.
// The hook switch is an incoming call or a hang-up, a call rings the
// station, and the display, keys, indicators, volume, caller ID and soft keys
// are parameters by REGID. Most station operations complete by an event of
// the library: the sub-state marks the one that runs (one at a time).
// Errors are reported under "R4SiTrunk", those of the parameters under
// "R4SiTrunkGS".
#pragma once
#include <string>
#include <vector>

#include "srldev.h"
#include "vendor/station.h"
#include "velim/trunkdev.h"

// Declares the station trunk, whose work is split between direct calls from the trunk interface
// and events that come back through m_srl. DoCall, DoAccept, DoBlock and their like start
// something, and OnSrl, OnTechTimer and OnMediaCommandComplete finish it, depending on the device
// state at that moment. Both sides share the handle, the accept and ringing flags, and the key
// fields that a key wait fills. The handle is valid only between DoOpen and DoClose, and the
// capability tables are freed with it.
class CSrlEvent;
class CTone;

class CR4SiTrunk : public CTrunkDev {
 public:
  static constexpr int kNameSize = 32;
  static constexpr int kDisplaySize = 256;

  CR4SiTrunk();
  ~CR4SiTrunk() override;

  static TECHTYPE GetClassTechType() { return TECHTYPE_R4SiTrunk; }
  static RESTYPE GetClassResType() { return RESTYPE_Trunk; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);

  TECHTYPE GetTechType() override { return TECHTYPE_R4SiTrunk; }
  bool GetDependentServerResType(RESTYPE* res) override;
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override;
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent& event) override;
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;
  bool OnTechTimer(int timer) override;
  bool DoGetInt(REGID id, const int* indexes, int count, int* value) override;
  bool DoGetStr(REGID id, const int* indexes, int count, char* buffer, int size, int* needed) override;
  bool DoSetInt(REGID id, const int* indexes, int count, int value) override;
  bool DoSetBool(REGID id, const int* indexes, int count, bool value) override;
  bool DoSetStr(REGID id, const int* indexes, int count, const char* value) override;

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
  bool OnMediaCommandComplete(bool result) override;

  int Handle() const { return m_handle; }

  // One asynchronous station operation (the parameter tables).
  struct AsyncOp;

 private:
  bool ReadCapabilities();
  void FreeCapabilities();
  void SetAudioRoute();
  void SetDigitMode();
  void CloseHandle();
  bool RingerOff();
  bool AbortDialTone();
  // Dispatches on the event type; what it does not know goes to OnCompletion.
  bool OnSrl(const CSrlEvent& event);
  // Serves a waiting key request first and then the hook switch, so one event can do both.
  bool OnKeyEvent(const SI_KEYSTATE& key);
  bool OnLoopOn();
  bool OnLoopOff();
  bool OnCallTimeout();
  bool OnKeyWaitTimeout();
  bool Idle(int line);

  // Parameters.
  bool CheckCount(int count, int expected, int badCountCode);
  bool Refuse(REGID id, int unknownCode);
  bool GetCapability(REGID id, const int* indexes, int count, int* value, bool* handled);
  bool GetTableValue(REGID id, const int* indexes, int* value, bool* handled);
  bool WaitForKeyEvent(int key, int timeout);
  bool StartAsync(const AsyncOp& op, const int* indexes, int value, const char* text, int* intResult,
                  char* strResult, int size, int* needed);
  bool CallVendor(const AsyncOp& op, const int* indexes, int value, const char* text);
  // Leaves 'handled' false for an event that is not its own; OnSrl then ignores the event and
  // returns true.
  bool OnCompletion(const CSrlEvent& event, bool* handled);

  CR4SrlDev m_srl;
  // -1 means closed; CloseHandle tests this before it touches the library.
  int m_handle = -1;
  char m_name[kNameSize] = {};
  // Multiplied by 100 for the call timer: 400 becomes 40000.
  int m_callTimeout = 400;
  // Sent as it stands to ring the station; RingerOff reuses its tone with ring mode 0.
  SI_RINGER m_ringer{1, 1};
  // Holds the record counts by which the tables below are sized, so it is read before them and
  // reset with them.
  TSSiCapabilitiesMain m_main{};
  std::vector<TSSiCapabilitiesKey> m_keys;
  std::vector<TSSiCapabilitiesIndicator> m_indicators;
  std::vector<TSSiCapabilitiesVolumeDevice> m_volumeDevices;
  std::vector<TSSiCapabilitiesSensitivityDevice> m_sensitivityDevices;
  std::vector<TSSiCapabilitiesAudioDevice> m_audioDevices;
  std::vector<TSSiCapabilitiesSoftKey> m_softKeys;
  // Its text pointer refers to m_displayText, set once in the constructor.
  SI_DISPLAYTEXT m_display{};
  char m_displayText[kDisplaySize] = {};
  SI_CALLERID m_callerId{};
  char m_softKeyText[kDisplaySize] = {};
  // The key a wait is for; 0 or SiNotGiven accepts any key.
  int m_awaitedKey = 0;
  // The key event that ended the last wait. Written only when a wait is met, so other key presses
  // leave it alone.
  int m_lastKeyId = 0, m_lastKeyState = 0, m_lastKeyDuration = 0;
  int m_lastKeyStateDuration = -1;
  int32_t m_parmWord = 0;
  // Chooses how DoAccept connects: at once, or after a dial tone has ended.
  bool m_acceptByDialTone = false;
  // Set when the user hangs up during the dial tone, so that the end of the tone reports Connected
  // and then RemoteDisconnected.
  bool m_acceptAborted = false;
  // When off, DoCall does not ring and only waits for the handset to be lifted until the call
  // timer runs out.
  bool m_outboundByRing = true;
  // Read from the profile at each open; false when the profile has no value.
  bool m_needMediaIncoming = false;
};
