// CTrunkDev: base of every call-control device. Places, accepts, rejects,
// ends, holds, retrieves and transfers calls and borrows the media device
// it listens to in two ways:
//   freezing:    while the technology needs the voice channel (incoming-call
//                detection, dialling, call progress, remote hang-up) the
//                trunk puts a CTrunkDevMediaMonitor in front of the media
//                device's monitor and counts itself in its freeze list; a
//                table of commands and state changes moves the count;
//   subclassing: MediaPlayTone / MediaDial run on the frozen media device
//                for the trunk's own purposes; the media device's callbacks
//                are withheld from its client and its return to Idle ends
//                the trunk's operation (OnMediaCommandComplete).
// While open, the client's monitor sits behind a CTrunkDevTrunkMonitor.
// Errors are reported with the source "trunkdev".
#pragma once
#include "velim/dev.h"

class CDevMonitor;
class CMediaDev;
class CTone;
class CTrunkDevTrunkMonitor;

constexpr int kTrunkDialStringSize = 65;  // 64 characters and the terminator

class CTrunkDev : public CDev {
 public:
  CTrunkDev();
  ~CTrunkDev() override;

  RESTYPE GetResType() override;
  bool ResetWithMedia() override;
  bool OpenDev() override;
  bool CloseDev() override;
  bool AbortWithMedia() override;
  bool OnStateTransition(DEVSTATE oldState, DEVSTATE newState) override;
  bool OnCommandStart(COMMAND command) override;
  // A trunk depends on a media device (technologies may answer otherwise).
  bool GetDependentServerResType(RESTYPE* res) override;
  bool GetStateTable(const STATETABLEROW** rows, int* count) override;

  // ---- technology hooks ----
  virtual bool NeedMediaForDial(bool* need) = 0;                  // 38
  virtual bool NeedMediaForCPA(bool* need) = 0;                   // 39
  virtual bool NeedMediaForIncomingCall(bool* need) = 0;          // 40
  virtual bool NeedMediaForRemoteDisconnect(bool* need);          // 41, false
  virtual bool DoCall() = 0;                                      // 42
  virtual bool DoTransfer(long consultation) = 0;                 // 43
  virtual bool DoHold() = 0;                                      // 44
  virtual bool DoRetrieve() = 0;                                  // 45
  virtual bool DoAccept() = 0;                                    // 46
  virtual bool DoReject() = 0;                                    // 47
  virtual bool DoDisconnect() = 0;                                // 48
  virtual bool DoBlock() = 0;                                     // 49
  virtual bool DoUnBlock() = 0;                                   // 50
  virtual bool DoEnableIncomingCalls() = 0;                       // 51
  virtual bool DoDisableIncomingCalls() = 0;                      // 52
  virtual bool DoIsANISupported(bool* supported) = 0;             // 53
  virtual bool DoIsANIAvailable(bool* ani, bool* callerName) = 0; // 54
  virtual bool DoGetANI(char* buffer, int size, int* length) = 0; // 55
  virtual bool DoIsDNISSupported(bool* supported) = 0;            // 56
  virtual bool DoIsDNISAvailable(bool* available) = 0;            // 57
  virtual bool DoGetDNIS(char* buffer, int size, int* length) = 0;        // 58
  virtual bool DoGetCallerName(char* buffer, int size, int* length) = 0;  // 59
  // The subclassed media device went back to Idle; 'result' its success.
  virtual bool OnMediaCommandComplete(bool result);               // 60, error 10
  virtual bool DoAttachMedia(CMediaDev* media);                   // 61, true
  virtual bool DoDetachMedia(CMediaDev* media);                   // 62, true

  // ---- commands ----
  bool Call(const char* number, bool cpa);
  // Supervised (number, true, 0), blind (number, false, 0), consultative
  // ("", false, consultation call).
  bool Transfer(const char* number, bool supervised, long consultation);
  bool Accept();
  bool Reject();
  bool Disconnect();
  bool Hold();
  bool Retrieve();
  bool Block();
  bool UnBlock();

  // ---- queries and settings ----
  bool IsANISupported(bool* supported);
  bool IsDNISSupported(bool* supported);
  bool TransferBlindSupported(bool* supported);
  bool TransferSupervisedSupported(bool* supported);
  bool TransferConsultativeSupported(bool* supported);
  bool IsANIAvailable(bool* ani, bool* callerName);
  bool IsDNISAvailable(bool* available);
  bool GetANI(char* buffer, int size, int* length);
  bool GetDNIS(char* buffer, int size, int* length);
  bool GetCallerName(char* buffer, int size, int* length);
  bool EnableIncomingCalls();
  bool DisableIncomingCalls();
  bool IsIncomingCallEnabled() const { return m_bIncomingCallsEnabled; }
  bool GetCPAResult(bool* first, bool* second);

  // ---- for the technologies ----
  const char* GetDialNumber() const { return m_szDialString; }
  bool IsCPARequested() const { return m_bCPARequested; }
  bool SetCPAResult(bool first, bool second);
  static bool CallResultToState(bool connected, bool ringing, DEVSTATE* state);
  bool MediaPlayTone(const CTone& tone, const char* termDigits);
  bool MediaDial(const char* number, bool cpa);
  bool MediaAbort();
  static const char* HoldActionToStr(int action);

  // ---- for the monitors ----
  bool IsMediaSubclassed() const { return m_bMediaSubClassed; }
  bool OnMediaIdle(bool result);
  bool ClearIncomingCallsEnabled();
  // Notification and state changes the media monitor passes to the trunk.
  bool OnMediaRemoteDisconnect();
  CMediaDev* GetFrozenMediaDev() const { return m_pFrozenMediaDev; }
  // The frozen media device is being destroyed before the trunk.
  bool ForgetFrozenMedia();

 protected:
  // Hands a key the line heard to the media device of 'mediaTech' the trunk
  // listens to; nothing when it listens to none or that media is not open.
  bool PostDigitToListener(TECHTYPE mediaTech, unsigned char digit);
  bool FreezeMedia();
  bool UnfreezeMedia();
  bool UnfreezeAllMedia();

 public:
  // A row of the table of media needs (command starts and state changes).
  struct NeedRow;

 private:
  bool RunCommand(COMMAND command, bool (CTrunkDev::*hook)());
  bool StoreDialString(const char* number, int code);
  bool NeedMediaListened(bool needed, int code, const char* command);
  bool ApplyNeedRow(const NeedRow& row);
  bool CountNeeds(const NeedRow& row, int* count);
  bool FindListenedMedia(CMediaDev** media);
  bool RestoreMediaMonitor();
  bool SubclassMedia(CMediaDev** media);
  bool UnsubclassMedia();
  bool ResetOrAbortWithMedia(bool reset);
  bool ProfileFlag(REGID id, bool* out);

  bool m_bCPARequested = true;
  bool m_bCPAFirst = false;
  bool m_bCPASecond = false;
  bool m_bIncomingCallsEnabled = false;
  bool m_bMediaSubClassed = false;
  bool m_bResetPending = false;
  bool m_bAbortPending = false;
  char m_szDialString[kTrunkDialStringSize] = {};
  CDevMonitor* m_pSavedMediaMonitor = nullptr;
  CMediaDev* m_pSubclassedMedia = nullptr;
  CMediaDev* m_pFrozenMediaDev = nullptr;
  CDevMonitor* m_pSavedClientMonitor = nullptr;
  CTrunkDevTrunkMonitor* m_pTrunkMonitor = nullptr;
  // The monitor this trunk put in front of the frozen media device.
  CDevMonitor* m_pMediaMonitor = nullptr;
  // Taken down while possibly still running one of its callbacks; deleted
  // at the next freeze or with the trunk.
  CDevMonitor* m_pRetiredMediaMonitor = nullptr;
};
