// CVoiceObj, the voice object: one trunk and one media resource of the device
// layer for a customer's program, on the objects' framework. Its members
// drive the trunk (calls, waits, state, abort and reset), assign the
// resources, switch the asynchronous mode and the log; the device monitors
// turn the devices' callbacks into events and flags.
#pragma once
#include "media/play_list.h"
#include "params/param_list.h"
#include "voice_device.h"
#include "voice_monitors.h"
#include "voiceobj.h"

#include "comobject/device_waits.h"
#include "comobject/object_framework.h"
#include "velim/enums.h"

#include <functional>
#include <string>
#include <vector>

// Holds the state through which the customer's calls and the device callbacks meet. The monitors
// write into the signals of trunk_ and media_, and waits_ holds pointers to those same signals. A
// hang-up leaves its outcome in hangupError_ and deferredHangup_, to be picked up at a later
// member boundary or when HangupDefer goes off. WhileBusy uses waits_.busy to keep a second
// operation from starting inside the first. Construction takes a reference on the device layer,
// and destruction unassigns the devices before giving it back.
class CDev;
class CMediaDev;
class CStream;
class CTone;
// Names are enough here because the class uses these types through pointers, references and member
// pointers. A source file that calls into a device has to include its header itself, as
// voice_monitors.cpp does for CTrunkDev.
class CTrunkDev;

// Creates the object through CreateFrameworkObject and asks it for 'iid'. The destructor is
// private, so the caller lets go of the result with Release and not with delete.
HRESULT VoiceObj_CreateInstance(REFIID iid, void** out);

// Two bases meet here: the dispatch interface the customer's program calls, and the framework that
// supplies the log, errors, events and hidden window. The object is reference counted and deletes
// itself, so it has to live on the heap.
class CVoiceObj final : public IVoiceObjDispatch, public CObjectFramework {
 public:
  // The field defaults below are in place before StartDevices runs in the body, which then
  // overwrites the control version and, with a matching layer, the log levels. A layer with
  // another build stamp brings up a message box, but construction still completes, with
  // layerReferenced_ left false.
  CVoiceObj();

  // IUnknown, IDispatch and IVoiceObj all give the same IVoiceObj pointer, which keeps the COM
  // rule that one object has one IUnknown identity. Other ids are offered to the framework; if it
  // declines, *out is set to null and E_NOINTERFACE returned. A null 'out' gives E_POINTER.
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.Add(); }
  // Deletes the object when the count reaches 0. The count is returned from a local copy, since
  // refs_ no longer exists after the delete.
  ULONG Release() override;

  // Properties.
  HRESULT get_ANI(BSTR* value) override;
  // With 'override' on each member, a signature that drifts from the interface stops the build.
  // The order of the declarations here does not change the interface's vtable, which its own
  // declaration fixes.
  HRESULT put_ANI(BSTR value) override;
  HRESULT get_AsyncMode(VARIANT_BOOL* value) override;
  HRESULT put_AsyncMode(VARIANT_BOOL value) override;
  HRESULT get_AutoAssignMedia(VARIANT_BOOL* value) override;
  HRESULT put_AutoAssignMedia(VARIANT_BOOL value) override;
  HRESULT get_AutoRouteMedia(VARIANT_BOOL* value) override;
  HRESULT put_AutoRouteMedia(VARIANT_BOOL value) override;
  // By COM convention a string handed out through a BSTR pointer belongs to the caller, who frees
  // it with SysFreeString. This holds for the other BSTR results below as well.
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
  // An argument taken as VARIANT can arrive in more than one type, so its type has to be looked at
  // before its value is used.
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

  // Playing.
  HRESULT get_ElapsedSecs(LONG* value) override;
  HRESULT put_ElapsedSecs(LONG value) override;
  HRESULT get_Gender(LONG* value) override;
  HRESULT put_Gender(LONG value) override;
  HRESULT get_Language(BSTR* value) override;
  HRESULT put_Language(BSTR value) override;
  HRESULT PlayFile(BSTR FileName, SOUNDFILE_TYPE SoundFileType, BSTR StopTones, LONG SkipSecs, LONG LengthSecs) override;
  HRESULT PlayError(BSTR FileName, SOUNDFILE_TYPE SoundFileType) override;
  HRESULT PlayIPFPrompt(BSTR IPFName, LONG PromptNumber, SOUNDFILE_TYPE SoundFileType, BSTR StopTones) override;
  HRESULT PlayInteger(LONG IntValue, BSTR StopTones) override;
  HRESULT PlayOrdinal(LONG IntValue, BSTR StopTones) override;
  HRESULT PlayDate(LONG Month, LONG Day, LONG Year, BSTR StopTones) override;
  HRESULT PlayTime(LONG Hour, LONG Minute, LONG Second, BSTR StopTones) override;
  HRESULT PlayMoney(LONG Dollars, LONG Cents, BSTR StopTones) override;
  HRESULT PlayString(BSTR StrValue, BSTR StopTones) override;
  HRESULT PlayValue(BSTR Value, LONG ValueType, BSTR StopTones) override;
  HRESULT PlayDigits(BSTR Digits) override;
  HRESULT PlaySingleTone(LONG Frequency, LONG Amplitude, LONG Duration, BSTR StopTones) override;
  HRESULT PlaySingleToneCadence(LONG Frequency, LONG Amplitude, LONG Repeat, LONG OnTime, LONG OffTime,
                                BSTR StopTones) override;
  HRESULT PlayDualTone(LONG Frequency1, LONG Amplitude1, LONG Frequency2, LONG Amplitude2, LONG Duration,
                       BSTR StopTones) override;
  HRESULT PlayDualToneCadence(LONG Frequency1, LONG Amplitude1, LONG Frequency2, LONG Amplitude2, LONG Repeat,
                              LONG OnTime, LONG OffTime, BSTR StopTones) override;
  HRESULT PlayTone(BSTR szToneName, BSTR StopTones) override;
  HRESULT PlayList(BSTR StopTones, LONG StartPos, LONG Duration) override;
  HRESULT PlayListClear() override;
  HRESULT PlayListModeOn() override;
  HRESULT PlayListModeOff() override;
  HRESULT SoundFileTypeToString(SOUNDFILE_TYPE SoundFileType, BSTR* result) override;

  // Recording, digits and the media's state.
  HRESULT RecordFile(BSTR FileName, SOUNDFILE_TYPE SoundFileType, LONG MaxSeconds, LONG MaxSilence, BSTR StopTones,
                     VARIANT_BOOL Append) override;
  HRESULT GetDigits(LONG MaxDigits, LONG MaxSeconds, LONG MaxSilence, BSTR StopTones, BSTR* result) override;
  HRESULT get_DigitBuffer(BSTR* value) override;
  HRESULT put_DigitBuffer(BSTR value) override;
  HRESULT get_NrDigits(LONG* value) override;
  HRESULT put_NrDigits(LONG value) override;
  HRESULT ClearDigits() override;
  HRESULT get_EnableDigitDetected(VARIANT_BOOL* value) override;
  HRESULT put_EnableDigitDetected(VARIANT_BOOL value) override;
  HRESULT EnableTone(BSTR Char, VARIANT_BOOL Enable) override;
  HRESULT get_MediaState(DEV_STATE* value) override;
  HRESULT put_MediaState(DEV_STATE value) override;
  HRESULT GetMediaState(DEV_STATE* result) override;
  HRESULT get_MediaStateName(BSTR* value) override;
  HRESULT put_MediaStateName(BSTR value) override;
  HRESULT GetMediaStateName(BSTR* result) override;
  HRESULT get_MediaTechnology(TECH_TYPE* value) override;
  HRESULT put_MediaTechnology(TECH_TYPE value) override;
  HRESULT WaitForMediaStateChange(VARIANT Timeout, DEV_STATE* result) override;
  HRESULT AbortMedia() override;
  HRESULT ResetMedia() override;
  HRESULT MediaReset() override;

  // Device parameters, inventory and routing.
  HRESULT GetFirstChannelNumber(TECH_TYPE TechnologyType, LONG* result) override;
  HRESULT GetInstalledChannels(RES_TYPE ResourceType, LONG* result) override;
  HRESULT GetInstalledTechnologyChannels(TECH_TYPE TechnologyType, LONG* result) override;
  HRESULT GetMediaBool(LONG RegId, VARIANT_BOOL* result) override;
  HRESULT GetMediaInt(LONG RegId, LONG* result) override;
  HRESULT GetMediaInts(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4, LONG* result) override;
  HRESULT GetMediaStr(LONG RegId, BSTR* result) override;
  HRESULT GetTrunkBool(LONG RegId, VARIANT_BOOL* result) override;
  HRESULT GetTrunkInt(LONG RegId, LONG* result) override;
  HRESULT GetTrunkInts(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4, LONG* result) override;
  HRESULT GetTrunkStr(LONG RegId, BSTR* result) override;
  HRESULT MediaListenTo(RES_TYPE ResourceType, LONG ChannelNumber) override;
  HRESULT MediaListenToTrunk() override;
  HRESULT MediaUnListen() override;
  HRESULT SetMediaBool(LONG RegId, VARIANT_BOOL Value) override;
  HRESULT SetMediaInt(LONG RegId, LONG Value) override;
  HRESULT SetMediaInts(LONG RegId, LONG IntValue, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4) override;
  HRESULT SetMediaStr(LONG RegId, BSTR Value) override;
  HRESULT SetTrunkBool(LONG RegId, VARIANT_BOOL Value) override;
  HRESULT SetTrunkInt(LONG RegId, LONG Value) override;
  HRESULT SetTrunkInts(LONG RegId, LONG IntValue, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4) override;
  HRESULT SetTrunkStr(LONG RegId, BSTR Value) override;
  HRESULT TrunkListenTo(RES_TYPE ResourceType, LONG ChannelNumber) override;
  HRESULT TrunkListenToMedia() override;
  HRESULT TrunkUnListen() override;
  HRESULT SetMediaString(LONG RegId, BSTR Value) override;
  HRESULT SetTrunkString(LONG RegId, BSTR Value) override;
  HRESULT GetMediaTechIndex(LONG iResIndex, LONG* result) override;
  HRESULT GetMediaTechType(LONG iResIndex, TECH_TYPE* result) override;
  HRESULT GetMediaCount(LONG* result) override;
  HRESULT GetMediaString(LONG RegId, BSTR* result) override;
  HRESULT GetTrunkCount(LONG* result) override;
  HRESULT GetTrunkString(LONG RegId, BSTR* result) override;
  HRESULT GetTrunkTechIndex(LONG iResIndex, LONG* result) override;
  HRESULT GetTrunkTechType(LONG iResIndex, TECH_TYPE* result) override;
  HRESULT GetTrunkBinaryString(LONG iRegID, LONG iBytes, BSTR* result) override;
  HRESULT SetTrunkBinaryString(LONG iRegID, BSTR String) override;
  HRESULT GetMediaBinaryString(LONG RegId, LONG ByteCount, BSTR* result) override;
  HRESULT SetMediaBinaryString(LONG RegId, BSTR BinaryData) override;
  HRESULT GetMediaIntEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4, LONG* result) override;
  HRESULT GetMediaStringEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4, BSTR* result) override;
  HRESULT GetTrunkIntEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4, LONG* result) override;
  HRESULT GetTrunkStringEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4, BSTR* result) override;
  HRESULT SetMediaIntEx(LONG RegId, LONG IntValue, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4) override;
  HRESULT SetMediaStringEx(LONG RegId, BSTR Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4) override;
  HRESULT SetTrunkIntEx(LONG RegId, LONG IntValue, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4) override;
  HRESULT SetTrunkStringEx(LONG RegId, BSTR Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4) override;
  HRESULT GetMediaBoolEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4, VARIANT_BOOL* result) override;
  HRESULT GetTrunkBoolEx(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4, VARIANT_BOOL* result) override;
  HRESULT SetMediaBoolEx(LONG RegId, VARIANT_BOOL Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4) override;
  HRESULT SetTrunkBoolEx(LONG RegId, VARIANT_BOOL Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4) override;
  HRESULT GetInstalledTechnologyTypesCount(RES_TYPE ResType, LONG* result) override;
  HRESULT GetInstalledTechnologyTypes(RES_TYPE ResType, LONG Index, TECH_TYPE* result) override;
  HRESULT ResIndexToTechIndex(RES_TYPE ResourceType, LONG ResourceIndex, LONG* result) override;
  HRESULT ResTypeToTechType(RES_TYPE ResourceType, LONG ResourceIndex, TECH_TYPE* result) override;
  HRESULT TechIndexToResIndex(TECH_TYPE TechnologyType, LONG TechnologyIndex, LONG* result) override;
  HRESULT TechTypeToResType(TECH_TYPE TechnologyType, LONG TechnologyIndex, RES_TYPE* result) override;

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
  // Gives out the live record and not a copy: the media monitor sets its flags straight into
  // media_.signals, which waits_ watches.
  VoiceDevice& Media() { return media_; }
  // Null when no device is set or when the device is not a CTrunkDev, so a caller must test the
  // result, as CallLogic does.
  CTrunkDev* TrunkDevice();
  // The monitors report state changes here, the trunk's after its call logic has let the change
  // through and the media's each time.
  CDeviceWaits& Waits() { return waits_; }
  bool EnableIncomingCallsOn() const { return enableIncomingCalls_; }
  // Called with the fresh result on each trunk state change that yields one, so a later change
  // without glare turns the property off again.
  void SetGlareDetected(bool glare) { glareDetected_ = glare; }
  // In the trunk monitor this decides whether completion and notification events are posted. It
  // does not hold back the completion flags, which are set before it is asked.
  bool CheckTrunk();
  // The media monitor asks this before its completion, notification and technology events, but
  // posts state changes without it.
  bool CheckMedia();
  // The object's actions for a remote hang-up.
  void HandleHangup();

 private:
  // Private, so that Release is the way out. The steps keep an order: BeginDestruction first, then
  // the hidden window goes, and last Terminate unassigns the devices and releases the layer.
  ~CVoiceObj() override;

  // Framework hooks.
  int ModuleRunModeInit() override;
  // Logs the layer's version and the path the module was loaded from, checks the profile version
  // and lists the registered devices. It returns 0 whatever those steps find.
  int RunModeInit() override;
  int DesignModeInit() override;
  // Raises memberDepth_ before trying to register, so the count still pairs with OnMemberLeave
  // when registration fails. A held hang-up error is applied after that, which lets a hang-up
  // between two members show up at the start of the next one.
  void OnMemberEnter() override;
  // Applies a hang-up that came during the member first, while the depth still counts this member,
  // and unregisters the monitor only when the depth is back at 0.
  void OnMemberLeave() override;

  // Start and end of the object's device side.
  void StartDevices();
  // Unassigns the trunk, then the media, and releases the layer last, because both devices belong
  // to it. It runs from the destructor and does not clear layerReferenced_, so it must run once
  // per object.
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

  // The media members' steps.
  CMediaDev* MediaDevice();
  // Plays the play list and releases it (nothing queued: nothing to do).
  void PlayQueued(const std::string& stopTones);
  // Queues an opened stream, gives back the member's reference and, out of
  // list mode, plays the list.
  void QueueItem(CStream* stream, const std::string& stopTones);
  void FileItem(BSTR fileName, long soundFileType, const std::string& stopTones, long skipSecs, long lengthSecs);
  // Opens a file for the file members and RecordFile with the strategy of
  // the sound file type (null: the error is set).
  CStream* OpenSoundFile(BSTR fileName, long soundFileType, bool forWriting);
  void Phrase(const std::string& value, int valueType, const std::string& stopTones);
  // The 'args' list, here and in the helpers below, refers to a temporary array that ends with the
  // calling expression, so it must not be kept for later use. 'value' is a callable, so its work
  // is done when the helper calls it and not while the arguments are being built.
  HRESULT PhraseMember(const char* name, std::initializer_list<TraceArg> args, BSTR stopTones,
                       const std::function<bool(std::string*)>& value, int valueType);
  // 'open' hands the tone back through its CTone pointer and reports by its bool result whether it
  // worked.
  HRESULT ToneMember(const char* name, std::initializer_list<TraceArg> args, BSTR stopTones,
                     const std::function<bool(CTone**)>& open);
  HRESULT ListSwitch(const char* name, bool clear, bool listMode);
  HRESULT MediaStateMember(const char* name, DEV_STATE* result, bool property);
  HRESULT MediaStateNameMember(const char* name, BSTR* result, MemberKind kind, bool guarded);
  HRESULT MediaResetMember(const char* name);
  // The callable takes the media device by reference, so there must be a device before it is
  // called.
  bool NotifySwitch(const std::function<bool(CMediaDev&, bool*)>& call);

  // The device-parameter, inventory and routing steps; 'kind' picks the
  // trunk or the media (VoiceDevice::kTrunk, kMedia).
  using ParamDeviceCall = std::function<bool(CDev&, const int* list, int count, bool* pending)>;
  void TraceParamMember(const char* name, long regId, const ParamArgs& args, const TraceArg* value);
  // The device's check, the busy flag around the call and the wait for a
  // pending answer; true when the value is there.
  bool ParamCall(int kind, const ParamArgs& args, const ParamDeviceCall& call);
  HRESULT IntParamGet(const char* name, int kind, LONG regId, const ParamArgs& args, LONG* result);
  HRESULT IntParamSet(const char* name, int kind, LONG regId, LONG value, const ParamArgs& args);
  HRESULT BoolParamGet(const char* name, int kind, LONG regId, const ParamArgs& args, VARIANT_BOOL* result);
  HRESULT BoolParamSet(const char* name, int kind, LONG regId, VARIANT_BOOL value, const ParamArgs& args);
  HRESULT StrParamGet(const char* name, int kind, LONG regId, const ParamArgs& args, BSTR* result);
  HRESULT StrParamSet(const char* name, int kind, LONG regId, BSTR value, const ParamArgs& args);
  HRESULT BinParamGet(const char* name, int kind, LONG regId, LONG byteCount, BSTR* result);
  HRESULT BinParamSet(const char* name, int kind, LONG regId, BSTR hexText);
  bool TechnologyRunsOf(RES_TYPE resType, std::vector<TECHTYPE>* runs);
  HRESULT CountMember(const char* name, std::initializer_list<TraceArg> args, const std::function<bool(int*)>& count,
                      LONG* result);
  HRESULT ConversionMember(const char* name, std::initializer_list<TraceArg> args, long failed,
                           const std::function<bool(long*)>& convert, long* result);
  HRESULT AssignedTechMember(const char* name, int kind, LONG resIndex, bool wantType, long* result);
  HRESULT ListenMember(const char* name, std::initializer_list<TraceArg> args, bool needTrunk, bool needMedia,
                       int listener, const std::function<bool(CDev&, bool*)>& call);

  // The hang-up at member boundaries and when HangupDefer goes off.
  void ApplyHangupError();
  // Does nothing when deferring is switched on. When it goes off, the held error is set aside and
  // cleared before the held CallerHangUp is fired, so a member called from that handler does not
  // meet the error at its own boundary. The error is raised after the event, which means the
  // program hears of the hang-up first.
  void HangupDeferChanged(bool defer);

  // Member bodies shared by several members.
  HRESULT TrunkCommand(const char* name, bool (CTrunkDev::*command)());
  HRESULT TransferMember(const char* name, BSTR number, bool supervised, const char* stateText);
  // The query is a pointer to a CTrunkDev member, so a new flag needs a device method with this
  // same shape: the answer through bool*, success as the return value.
  HRESULT TrunkFlag(const char* name, bool (CTrunkDev::*query)(bool*), VARIANT_BOOL* result);
  // 'cached' points at the text field the property keeps, and 'get' is the device method that
  // fills a character buffer. 'size' is passed separately because the method cannot learn the
  // buffer's length from a char pointer.
  HRESULT CallerText(const char* name, std::string* cached, bool (CTrunkDev::*get)(char*, int, int*), int size,
                     BSTR* value);
  HRESULT ResetMember(const char* name);
  void HandOffRefused(const char* name, std::initializer_list<TraceArg> args);
  // The field is a C++ bool while the property is a VARIANT_BOOL, whose true is -1 and not 1, so
  // the value has to be converted in each direction and not copied as a number.
  HRESULT BoolProperty(const char* name, bool* field, VARIANT_BOOL* value);
  HRESULT SetBoolProperty(const char* name, bool* field, VARIANT_BOOL value);
  HRESULT ReadOnlyProperty(const char* name);
  // A wait for the device's next state change of at most 'seconds' (0: none).
  bool WaitDeviceChange(VoiceDevice& device, long seconds, bool* timedOut);
  const char* TrunkStateNameOf(DEVSTATE state);

  // One count serves all interfaces of the object; AddRef and Release both work on it.
  com::RefCount refs_;
  // 'assigned' and 'dev' are separate facts, and HandleHangup tests both before it touches the
  // media device. These two must stay declared above waits_, which takes the addresses of their
  // signals.
  VoiceDevice trunk_, media_;
  // OnMemberEnter registers this monitor on the calling thread for the outermost member, and
  // OnMemberLeave takes it off again.
  CDevTrunkMonitor trunkMonitor_;
  CDevMediaMonitor mediaMonitor_;
  // Built after trunk_ and media_ and destroyed before them, because members are constructed in
  // the order of declaration and destroyed in reverse. The pointers it gets therefore stay valid
  // for as long as it lives.
  CDeviceWaits waits_{*this, {&trunk_.signals, &media_.signals}};
  // True only after the build stamps matched and Orvel_AddRef was called. Terminate tests it, so
  // an object that took no reference gives none back.
  bool layerReferenced_ = false;
  // A wait called by the program makes this 1 and registers the monitor. A member called from an
  // event handler meanwhile makes it 2 and then 1 again, leaving the registration alone; the
  // wait's own end makes it 0 and unregisters.
  int memberDepth_ = 0;   // members running on the thread, nested ones from event handlers included

  // The property block.
  std::string ani_, dnis_, callerName_;
  bool autoAssignMedia_ = true;
  bool autoRouteMedia_ = true;
  // On by default. The trunk monitor reads it when the network comes back, to decide whether the
  // device should accept calls again.
  bool enableIncomingCalls_ = true;
  bool glareDetected_ = false;
  // While this is on, a hang-up still stops the media operation at once; what is held back is the
  // CallerHangUp event and the error.
  bool hangupDefer_ = false;
  // HandleHangup reads this at the moment of the hang-up and records the outcome in hangupError_.
  // ApplyHangupError looks at that record and not at this switch.
  bool hangupIsRuntimeError_ = true;
  // StartDevices sets this to 9000 before it compares the build stamps, so the version is there
  // even when the layer does not match.
  long controlVersion_ = 0;
  long errorNumber_ = 0;
  // Starts with the same value as logLevel_, and StartDevices gives both the result of one
  // SetLogLevel call. With a layer that does not match, both keep this default.
  long logProperty_ = LOG_Enabled;
  long logLevel_ = LOG_Enabled;   // kept by the log-level operation for GetLogLevel
  long trunkState_ = 0;

  // The media's spoken values, play list, digits and switches.
  std::string language_;
  long gender_ = 0;
  MediaPlayList playList_;
  std::string digitBuffer_;
  long nrDigits_ = 0;
  bool enableDigitDetected_ = false;

  // The hang-up at the next member boundary, and CallerHangUp held back.
  bool hangupError_ = false;
  // HandleHangup clears both flags before setting them anew, so a second hang-up while deferring
  // replaces the first and one CallerHangUp is fired later, not two. With HangupDefer on and
  // HangupIsRuntimeError on, both end up true; with the defaults only hangupError_ does, as the
  // event is posted at once.
  bool deferredHangup_ = false;
};

// Defined in the header because each source file that passes its own lambda needs the body to
// instantiate it.
template <class Call>
void CVoiceObj::WhileBusy(Call&& call) {
  // Reached with the flag set when an event handler calls an operation while another is still
  // waiting. The refusal returns before the guard below exists, so the outer operation's flag
  // stays set.
  if (waits_.busy) {
    Errors().Set(Cse::Busy, "Another operation complete method is already in process.");
    return;
  }
  struct Clear {
    // A reference to waits_.busy itself, so that the destructor resets the real flag and not a
    // copy.
    bool& flag;
    // Runs on each way out of the function, an exception from 'call' included. Without it one
    // failed operation would leave the object refusing all later ones as busy.
    ~Clear() { flag = false; }
  } clear{waits_.busy = true};
  // The flag is up by now, since the assignment in the guard's initialiser both sets it and yields
  // the reference the guard keeps. 'call' returns nothing to this function, so a lambda has to
  // pass its result out through what it captures.
  call();
}
