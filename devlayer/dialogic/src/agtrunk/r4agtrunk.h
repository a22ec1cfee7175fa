// CR4AgTrunk: one analog loop-start line of a voice board as a trunk. It
// opens the board channel ("dxxxB1C1", from the profile) on a handle of its
// own and uses it for the hook, rings, loop current, caller identification
// and listening; dialling and call analysis run on the voice channel it
// listens to (its media partner), borrowed through the trunk base. Errors are
// reported under the source "R4AgTrunk", those of the parameters under
// "R4AgTrunkGs".
#pragma once
#include <cstdint>

#include "srldev.h"
#include "velim/trunkdev.h"

// Runs one line as a chain of asynchronous steps. A command such as DoCall, DoAccept or
// DoDisconnect only starts a hook switch and returns; the board's completion and line events come
// back through OnSrlEvent, which passes them to the device base. DoOpen must succeed first, as it
// fills the name, the handle and the on-hook delay that the other methods use. The handle, the
// caller ID flags and the off-hook mark are the state shared between commands and events.
class CSrlEvent;

// Holds both channel and board names. DoOpen refuses a profile name that needs more than 32 bytes.
constexpr int kAgNameSize = 32;
constexpr int kAgCallerTextSize = 81;  // 80 characters and the terminator
constexpr int kAgExtensionSize = 7;
// In milliseconds; ReadOnHookDelay falls back to it.
constexpr int kAgDefaultOnHookDelayMs = 1000;

// Owns its channel handle from OpenChannel to CloseChannel, separately from the handle of the
// voice channel it borrows for dialling.
class CR4AgTrunk : public CTrunkDev {
 public:
  CR4AgTrunk() = default;
  ~CR4AgTrunk() override;

  // The static getters answer for the class, so the type and router factory can be asked for
  // without a trunk object.
  static TECHTYPE GetClassTechType() { return TECHTYPE_R4AgTrunk; }
  static RESTYPE GetClassResType() { return RESTYPE_Trunk; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);

  // For tests and tools: the channel handle (-1 when closed), the delay.
  int GetChannelHandle() const { return m_handle; }
  int GetOnHookDelayMs() const { return m_onHookDelayMs; }

  TECHTYPE GetTechType() override { return TECHTYPE_R4AgTrunk; }
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent& event) override;
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override;
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;
  bool DoGetInt(REGID id, const int* indexes, int count, int* value) override;
  bool DoGetStr(REGID id, const int* indexes, int count, char* buffer, int size, int* length) override;
  bool DoSetInt(REGID id, const int* indexes, int count, int value) override;
  bool DoSetBool(REGID id, const int* indexes, int count, bool value) override;
  bool DoSetStr(REGID id, const int* indexes, int count, const char* value) override;
  bool GetDependentServerResType(RESTYPE* res) override;
  bool OnTechTimer(int timer) override;
  bool OnTechMsg(int n, WPARAM wParam, LPARAM lParam) override;
  bool OnStateTransition(DEVSTATE oldState, DEVSTATE newState) override;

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
  bool OnMediaCommandComplete(bool result) override;

 private:
  // What the channel is doing (ATDX_STATE).
  struct Activity {
    // Test ok before the rest: after a failed read the other flags are all false. Dialling implies
    // busy, while hookSwitching excludes it.
    bool ok = true, hookSwitching = false, dialling = false, busy = false;
  };

  // Static because the event layer takes a plain function and a user pointer, which carries the
  // object.
  static void OnSrlEvent(void* user, const CSrlEvent& event);
  // The line is the caller's __LINE__, so a state change is traced to the place that asked for it.
  bool Request(DEVSTATE state, bool success, int line);
  Activity ReadActivity();
  bool ReadLineStatus(long* status);
  bool ReadLineOnHook(bool* onHook);
  bool ReadOnHookDelay();
  // On failure the handle is back at -1 and nothing stays open.
  bool OpenChannel();
  void CloseChannel();
  void SetBoardParameter();
  bool SetUpCallerId();
  // Both hook methods return once the switch has started, not when the line has changed.
  bool GoOffHook();
  bool GoOnHook();
  // Clears the three availability flags but not the stored texts.
  void ClearCallerIdFlags();

  // Events and timers.
  bool OnChannelStatus(int code);
  bool OnRings();
  bool OfferCall();
  bool LookForRing();
  bool OnRingOff();
  bool OnLoopCurrentOff();
  bool OnOffHookComplete();
  bool OnHookComplete();
  bool OnOnHookDelayElapsed();
  bool OnDialComplete(bool ok);
  bool CollectCallerId();
  bool ReadCallerText(int infoType, char* text, bool* available);
  bool EndCstWait(int value);

  // Parameters.
  bool D42Only(int code, bool* ok);
  bool D42TypeOnly(int notD42Code, int wrongTypeCode, int low, int high, const char* message, bool* ok);
  bool SessionNeeded(int code, bool* ok);
  bool FixedSize(int code, int needed, int size, int* length, bool* enough);
  bool BoardStatus(int* value);
  bool WaitCstEvent(unsigned mask, int seconds, int* value);
  bool SetCstEventMask(unsigned mask);
  bool GetIntParam(REGID id, const int* indexes, int* value);
  bool GetStrParam(REGID id, const int* indexes, char* buffer, int size, int* length);
  bool SetIntParam(REGID id, const int* indexes, int value);
  bool SetChannelParm(int parm, int value);
  bool ReadCallerIdInto(int infoType, bool extended, char* buffer, int size, int* length);

  // Attached to m_handle while the channel is open, and detached before that handle is closed.
  CR4SrlDev m_srl;
  // Any negative value counts as closed; failed opens and closes reset it to -1.
  int m_handle = -1;
  char m_name[kAgNameSize] = {};
  bool m_dnisSupported = false;
  bool m_frameTypeAsked = false;
  // These flags, not the text buffers, tell whether caller details are valid: the buffers may
  // still hold an earlier call's text after a reset, reject, disconnect or new call.
  bool m_aniAvailable = false;
  bool m_dnisAvailable = false;
  bool m_callerNameAvailable = false;
  // Set again at each open, from the profile or from the default.
  int m_onHookDelayMs = kAgDefaultOnHookDelayMs;
  char m_ani[kAgCallerTextSize] = {};
  char m_dnis[kAgCallerTextSize] = {};
  char m_callerName[kAgCallerTextSize] = {};
  // Tells DoAbort whether the line must be put back on hook. DoCall clears it before starting the
  // switch.
  bool m_wentOffHook = false;
  bool m_featureSessionOpen = false;
  char m_extension[kAgExtensionSize] = {};
  int m_terminalType = 0;
  uint32_t m_cstSeen = 0;
  uint32_t m_cstWaitMask = 0;
  // When set, CloseChannel still detaches the events and forgets the handle but leaves out
  // dx_close.
  bool m_skipClose = false;
};
