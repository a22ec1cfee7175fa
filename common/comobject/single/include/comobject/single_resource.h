// The base of the objects that hold at most one device of one resource type
// (recogniser, text-to-speech, conference, fax): the object's resource
// state, the checks members make, opening and closing the device, abort and
// reset, the synchronous waits and the asynchronous mode over one set of
// flags, and the members every such object offers with the same behaviour.
// The concrete object derives from CSingleResourceMembers over its
// generated <Interface>Dispatch (single_members.h), whose members forward to
// the ...Member bodies here; errors go through the object's own CSERR table.
#pragma once
#include "comobject/device_waits.h"
#include "comobject/object_framework.h"
#include "comobject/single_monitor.h"
#include "velim/enums.h"

#include <string>

class CDev;

// The texts of the shared checks that carry the object's name.
struct SingleResourceTexts {
  const char* notAssigned;           // assigned check without a resource (CSE_ORVEL)
  const char* nullDevice;            // assigned but no device (CSE_INVALIDARG)
  const char* assignWhileBusy;       // assign check: an operation-complete method runs (CSE_BUSY)
  const char* assignWhilePending;    // assign check: an asynchronous command is pending
  const char* assignWhileAssigning;  // assign check: an assignment runs
  const char* assignedElsewhere;     // "%d": the index is held elsewhere (CSE_ALREADYASSIGNED)
  const char* startWhilePending;     // "%d": a command started with one pending (CSE_NOTASYNCMODE)
  const char* devicesTitle;          // title line of the registered-device listing
};

// What sets one single-resource class apart from the others.
struct SingleResourceClass {
  RESTYPE resType;
  SingleResourceTexts texts;
  // The device layer's version text the object was built against; empty:
  // this build's stamp.
  const char* layerVersion;
  // The message box of a mismatch: "%s" twice, the object's and the layer's version.
  const char* versionMismatchText;
  const char* versionMismatchCaption;
};

class CSingleResourceObject : public CObjectFramework {
 public:
  // For the monitor.
  CDev* Device() const { return m_pDev; }
  DeviceSignals& Signals() { return signals_; }
  CDeviceWaits& Waits() { return waits_; }
  bool Assigned() const { return assigned_; }
  long ResourceIndex() const { return resIndex_; }

 protected:
  CSingleResourceObject(const ObjectIdentity& identity, const SingleResourceClass& cls);
  ~CSingleResourceObject() override;

  // The destructor's steps of this base: dead signature, hidden window,
  // CloseResource, the layer's reference, the unloaded line.
  void Terminate();

  // The checks; each sets the object's error and gives false on refusal.
  bool CheckAssigned();
  bool CheckCanAssign();
  bool CheckNotAsyncBusy();
  // Refuses with CSE_BUSY while busy; else runs 'call' with the busy flag set.
  template <class Call>
  bool WhileBusy(Call&& call);
  // Waits for the operation's completion callback (CSE_ORVEL when it failed).
  bool WaitOperationComplete();
  // After the device accepted a command: synchronous mode waits for its
  // next state change, asynchronous mode marks the command pending.
  void WaitStateChangeOrAsync();

  // The registered device types under the object's title line.
  void ListRegisteredDevices();
  // Before a device that is not Idle is closed: a reset and the wait for its
  // first state change. An object whose device needs more overrides it.
  virtual void ResetBeforeClose();

  // The common members' bodies (names and argument names as traced).
  HRESULT AssignMember(LONG iResIndex);
  HRESULT AssignCompatibleChannelMember(LONG ResType, LONG iResIndex);
  HRESULT UnassignMember();
  HRESULT GetChannelMember(LONG* value);
  HRESULT PutChannelMember(LONG value);
  HRESULT AbortMember();
  HRESULT ResetMember();
  HRESULT EnableAsyncMember();
  HRESULT DisableAsyncMember();
  HRESULT EnableAsyncCompleteEventMember();
  HRESULT DisableAsyncCompleteEventMember();
  HRESULT WaitAsyncMember();

  HRESULT GetBoolMember(LONG iRegId, VARIANT_BOOL* result);
  HRESULT SetBoolMember(LONG iRegId, VARIANT_BOOL bValue);
  HRESULT GetIntsMember(LONG iRegId, LONG iNrParams, LONG iParam1, LONG iParam2, LONG iParam3, LONG iParam4,
                        LONG* result);
  HRESULT SetIntsMember(LONG iRegId, LONG iIntValue, LONG iNrParams, LONG iParam1, LONG iParam2, LONG iParam3,
                        LONG iParam4);
  HRESULT GetStringMember(LONG iRegId, BSTR* result);
  HRESULT SetStringMember(LONG iRegId, BSTR szValue);
  HRESULT GetBoolExMember(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                          VARIANT_BOOL* result);
  HRESULT GetIntExMember(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                         LONG* result);
  HRESULT GetStringExMember(LONG RegId, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4,
                            BSTR* result);
  HRESULT SetBoolExMember(LONG RegId, VARIANT_BOOL Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3,
                          LONG Param4);
  HRESULT SetIntExMember(LONG RegId, LONG Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3, LONG Param4);
  HRESULT SetStringExMember(LONG RegId, BSTR Value, LONG NrParams, LONG Param1, LONG Param2, LONG Param3,
                            LONG Param4);
  HRESULT GetBinaryStringMember(LONG RegId, LONG ByteCount, BSTR* result);
  HRESULT SetBinaryStringMember(LONG RegId, BSTR BinaryData);

  HRESULT GetCountMember(LONG* result);
  HRESULT GetTechIndexMember(LONG iResIndex, LONG* result);
  HRESULT GetTechTypeMember(LONG iResIndex, LONG* result);
  HRESULT GetStateMember(LONG* result);
  HRESULT GetStateNameMember(BSTR* result);
  HRESULT WaitForStateChangeMember(LONG iTimeout, LONG* result);
  HRESULT ListenToMember(LONG ResourceType, LONG iResIndex);
  HRESULT UnListenMember();

  HRESULT LogWriteMember(BSTR TextLine);
  HRESULT SaveLogFileMember(BSTR szFileName, VARIANT_BOOL bOKToOverwrite);
  HRESULT GetLogLevelMember(LONG* result);
  HRESULT SetLogLevelMember(LONG LogLevel);
  HRESULT AboutMember();

  // The framework's run-mode steps: the object's monitor on the thread.
  void OnMemberEnter() override;
  void OnMemberLeave() override;

  CDev* m_pDev = nullptr;

 private:
  struct ParamList {
    bool listed;
    const char* countName;
    const char* paramNames;  // "iParam" or "Param"
    LONG count;
    LONG values[4];
  };

  // Assignment steps.
  void OpenResource(long index);
  void OpenCompatibleResource(RESTYPE res, long index);
  void FinishOpen(long index, const std::string& savedName);
  void CloseResource();
  void NameLog(long index);
  void ResetFlags();

  // Parameter access: the checks, the busy flag around the device call and
  // the wait for a pending answer; true when the call succeeded.
  template <class Call>
  bool ParamCall(const ParamList& params, Call&& call);
  void TraceParams(const char* name, const char* regName, long regId, const ParamList& params,
                   const TraceArg* value);
  HRESULT BoolGet(const char* name, const char* regName, LONG regId, const ParamList& params, VARIANT_BOOL* result);
  HRESULT BoolSet(const char* name, const char* regName, LONG regId, const TraceArg& shown, bool value,
                  const ParamList& params);
  HRESULT IntGet(const char* name, const char* regName, LONG regId, const ParamList& params, LONG* result);
  HRESULT IntSet(const char* name, const char* regName, LONG regId, const TraceArg& shown, LONG value,
                 const ParamList& params);
  HRESULT StrGet(const char* name, const char* regName, LONG regId, const ParamList& params, BSTR* result);
  HRESULT StrSet(const char* name, const char* regName, LONG regId, const char* valueName, BSTR value,
                 const ParamList& params);
  HRESULT TechMember(const char* name, LONG iResIndex, bool wantType, LONG* result);
  HRESULT AsyncSwitch(const char* name, void (CDeviceWaits::*action)());

  const SingleResourceClass& class_;
  CMonitor monitor_;
  DeviceSignals signals_;
  CDeviceWaits waits_{*this, {&signals_}};
  long resIndex_ = -1;
  bool assigned_ = false;
  bool layerReferenced_ = false;
  long logLevel_ = 1;
};

template <class Call>
bool CSingleResourceObject::WhileBusy(Call&& call) {
  if (waits_.busy) {
    Errors().Set(Cse::Busy, "Another operation complete method is already in process.");
    return false;
  }
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{waits_.busy = true};
  call();
  return true;
}
