// CVoiceObj, the voice object: one trunk and one media resource of the device
// layer for a customer's program, on the objects' framework. Its members
// drive the trunk (calls, waits, state, abort and reset), assign the
// resources, switch the asynchronous mode and the log; the device monitors
// turn the devices' callbacks into events and flags.
#pragma once
#include "voice_device.h"
#include "voice_monitors.h"
#include "voiceobj.h"

#include "comobject/device_waits.h"
#include "comobject/object_framework.h"
#include "velim/enums.h"

#include <string>

class CTrunkDev;

HRESULT VoiceObj_CreateInstance(REFIID iid, void** out);

class CVoiceObj final : public IVoiceObjDispatch, public CObjectFramework {
 public:
  CVoiceObj();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override;

  // Properties.
  HRESULT get_ANI(BSTR* value) override;
  HRESULT put_ANI(BSTR value) override;
  HRESULT get_AsyncMode(VARIANT_BOOL* value) override;
  HRESULT put_AsyncMode(VARIANT_BOOL value) override;
  HRESULT get_AutoAssignMedia(VARIANT_BOOL* value) override;
  HRESULT put_AutoAssignMedia(VARIANT_BOOL value) override;
  HRESULT get_AutoRouteMedia(VARIANT_BOOL* value) override;
  HRESULT put_AutoRouteMedia(VARIANT_BOOL value) override;
  HRESULT get_CallerName(BSTR* value) override;
  HRESULT put_CallerName(BSTR value) override;
  HRESULT get_ControlVersion(LONG* value) override;
  HRESULT put_ControlVersion(LONG value) override;
  HRESULT get_DNIS(BSTR* value) override;
  HRESULT put_DNIS(BSTR value) override;
  HRESULT get_EnableIncomingCalls(VARIANT_BOOL* value) override;
  HRESULT put_EnableIncomingCalls(VARIANT_BOOL value) override;
  HRESULT get_ErrorNumber(LONG* value) override;
  HRESULT put_ErrorNumber(LONG value) override;
  HRESULT get_ErrorPopup(VARIANT_BOOL* value) override;
  HRESULT put_ErrorPopup(VARIANT_BOOL value) override;
  HRESULT get_GlareDetected(VARIANT_BOOL* value) override;
  HRESULT put_GlareDetected(VARIANT_BOOL value) override;
  HRESULT get_HangupDefer(VARIANT_BOOL* value) override;
  HRESULT put_HangupDefer(VARIANT_BOOL value) override;
  HRESULT get_HangupIsRuntimeError(VARIANT_BOOL* value) override;
  HRESULT put_HangupIsRuntimeError(VARIANT_BOOL value) override;
  HRESULT get_Log(LOG_LEVEL* value) override;
  HRESULT put_Log(LOG_LEVEL value) override;
  HRESULT get_MediaChannel(LONG* value) override;
  HRESULT put_MediaChannel(LONG value) override;
  HRESULT get_TrunkChannel(LONG* value) override;
  HRESULT put_TrunkChannel(LONG value) override;
  HRESULT get_TrunkState(DEV_STATE* value) override;
  HRESULT put_TrunkState(DEV_STATE value) override;
  HRESULT get_TrunkStateName(BSTR* value) override;
  HRESULT put_TrunkStateName(BSTR value) override;
  HRESULT get_TrunkTechnology(TECH_TYPE* value) override;
  HRESULT put_TrunkTechnology(TECH_TYPE value) override;
  HRESULT get_EnableAsyncComplete(VARIANT_BOOL* value) override;
  HRESULT put_EnableAsyncComplete(VARIANT_BOOL value) override;

  // Call control.
  HRESULT AnswerCall() override;
  HRESULT RejectCall() override;
  HRESULT MakeCall(BSTR PhoneNumber, VARIANT DoAnalysis) override;
  HRESULT DisconnectCall() override;
  HRESULT TrunkBlock() override;
  HRESULT TrunkUnBlock() override;
  HRESULT TrunkHold() override;
  HRESULT TrunkHoldRetrieve() override;
  HRESULT TrunkTransfer(BSTR PhoneNumber) override;
  HRESULT TrunkTransferSupervised(BSTR PhoneNumber) override;
  HRESULT TrunkBlindTransfer(BSTR PhoneNumber) override;
  HRESULT TrunkTransferBlind(BSTR PhoneNumber) override;
  HRESULT TrunkTransferConsultative(VARIANT CallHandle) override;
  HRESULT IsANIAvailable(VARIANT_BOOL* result) override;
  HRESULT IsANISupported(VARIANT_BOOL* result) override;
  HRESULT IsDNISAvailable(VARIANT_BOOL* result) override;
  HRESULT IsDNISSupported(VARIANT_BOOL* result) override;
  HRESULT TrunkTransferBlindSupported(VARIANT_BOOL* result) override;
  HRESULT TrunkTransferSupervisedSupported(VARIANT_BOOL* result) override;
  HRESULT TrunkTransferConsultativeSupported(VARIANT_BOOL* result) override;
  HRESULT SetCallerID(BSTR Name, BSTR Number) override;
  HRESULT GetTrunkState(DEV_STATE* result) override;
  HRESULT GetTrunkStateName(BSTR* result) override;

  // Waits, abort and reset, the hang-up, the withdrawn hand-off members.
  HRESULT WaitForIncomingCall(VARIANT Timeout) override;
  HRESULT WaitForHangup(VARIANT Timeout) override;
  HRESULT WaitForTrunkStateChange(VARIANT Timeout, DEV_STATE* result) override;
  HRESULT AbortTrunk() override;
  HRESULT ResetTrunk() override;
  HRESULT TrunkReset() override;
  HRESULT TriggerHangup() override;
  HRESULT CTMediaHandOff(BSTR ASI, VARIANT_BOOL Wait) override;
  HRESULT CTMediaHandOffWithTag(BSTR ASI, BSTR CatchTag, VARIANT_BOOL Wait) override;
  HRESULT CTMediaRetrieveGroup(VARIANT Cause) override;
  HRESULT CTMediaReturnGroup(VARIANT CatchTag) override;
  HRESULT CTMediaWaitForGroupReturn() override;

  // Assignment, asynchronous mode, log.
  HRESULT TrunkAssign(LONG TrunkChannel) override;
  HRESULT MediaAssign(LONG MediaChannel) override;
  HRESULT TrunkUnassign() override;
  HRESULT MediaUnassign() override;
  HRESULT AssignCompatibleTrunkChannel(RES_TYPE ResType, LONG ResIndex) override;
  HRESULT AssignCompatibleMediaChannel(RES_TYPE ResType, LONG ResIndex) override;
  HRESULT EnableAsync() override;
  HRESULT DisableAsync() override;
  HRESULT EnableAsyncCompleteEvent() override;
  HRESULT DisableAsyncCompleteEvent() override;
  HRESULT WaitAsync() override;
  HRESULT SetLogLevel(LOG_LEVEL LogLevel) override;
  HRESULT GetLogLevel(LOG_LEVEL* result) override;
  HRESULT LogWrite(BSTR TextLine) override;
  HRESULT SaveLogFile(BSTR szFileName, VARIANT_BOOL bOKToOverwrite) override;
  HRESULT About() override;

  // For the monitors.
  VoiceDevice& Trunk() { return trunk_; }
  VoiceDevice& Media() { return media_; }
  CTrunkDev* TrunkDevice();
  CDeviceWaits& Waits() { return waits_; }
  bool EnableIncomingCallsOn() const { return enableIncomingCalls_; }
  void SetGlareDetected(bool glare) { glareDetected_ = glare; }
  bool CheckTrunk();
  bool CheckMedia();
  // The object's actions for a remote hang-up.
  void HandleHangup();

 private:
  ~CVoiceObj() override;

  // Framework hooks.
  int ModuleRunModeInit() override;
  int RunModeInit() override;
  int DesignModeInit() override;
  void OnMemberEnter() override;
  void OnMemberLeave() override;

  // Start and end of the object's device side.
  void StartDevices();
  void ListRegisteredDevices();
  void Terminate();

  // Guards and the operation-complete pattern.
  bool CheckNotAsyncBusy();
  bool CheckAssignAllowed();
  // Refuses with CSE_BUSY while busy; else runs 'call' with the busy flag set.
  template <class Call>
  void WhileBusy(Call&& call);

  // Assignment.
  void AssignTrunk(int index);
  void AssignMedia(int index);
  void AssignCompatible(int kind, RESTYPE res, int index);
  bool ReachedIdle(int kind, const std::string& savedName);
  void UnassignTrunk();
  void UnassignMedia();
  void CloseDevice(VoiceDevice& device);
  void ListenBoth();
  void NameLogForTrunk(int index);

  // The hang-up at member boundaries and when HangupDefer goes off.
  void ApplyHangupError();
  void HangupDeferChanged(bool defer);

  // Member bodies shared by several members.
  HRESULT TrunkCommand(const char* name, bool (CTrunkDev::*command)());
  HRESULT TransferMember(const char* name, BSTR number, bool supervised, const char* stateText);
  HRESULT TrunkFlag(const char* name, bool (CTrunkDev::*query)(bool*), VARIANT_BOOL* result);
  HRESULT CallerText(const char* name, std::string* cached, bool (CTrunkDev::*get)(char*, int, int*), int size,
                     BSTR* value);
  HRESULT ResetMember(const char* name);
  void HandOffRefused(const char* name, std::initializer_list<TraceArg> args);
  HRESULT BoolProperty(const char* name, bool* field, VARIANT_BOOL* value);
  HRESULT SetBoolProperty(const char* name, bool* field, VARIANT_BOOL value);
  HRESULT ReadOnlyProperty(const char* name);
  // A wait for the trunk's next state change of at most 'seconds' (0: none).
  bool WaitTrunkChange(long seconds, bool* timedOut);
  const char* TrunkStateNameOf(DEVSTATE state);

  com::RefCount refs_;
  VoiceDevice trunk_, media_;
  CDevTrunkMonitor trunkMonitor_;
  CDevMediaMonitor mediaMonitor_;
  CDeviceWaits waits_{*this, {&trunk_.signals, &media_.signals}};
  bool layerReferenced_ = false;

  // The property block.
  std::string ani_, dnis_, callerName_;
  bool autoAssignMedia_ = true;
  bool autoRouteMedia_ = true;
  bool enableIncomingCalls_ = true;
  bool glareDetected_ = false;
  bool hangupDefer_ = false;
  bool hangupIsRuntimeError_ = true;
  long controlVersion_ = 0;
  long errorNumber_ = 0;
  long logProperty_ = LOG_Enabled;
  long logLevel_ = LOG_Enabled;   // kept by the log-level operation for GetLogLevel
  long trunkState_ = 0;

  // The hang-up at the next member boundary, and CallerHangUp held back.
  bool hangupError_ = false;
  bool deferredHangup_ = false;
};

template <class Call>
void CVoiceObj::WhileBusy(Call&& call) {
  if (waits_.busy) {
    Errors().Set(Cse::Busy, "Another operation complete method is already in process.");
    return;
  }
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{waits_.busy = true};
  call();
}
