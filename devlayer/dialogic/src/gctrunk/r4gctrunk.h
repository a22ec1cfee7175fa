// CR4GcTrunk: one line device of the call-control library (a digital span's
// time slot, an ISDN, SS7 or IP channel) as a trunk device. Every library
// request is asynchronous; its completion arrives as an event through the
// event pump and moves the trunk's state on the owner thread. A voice
// channel is its media partner for call progress and for the call's audio.
// Errors are reported under "R4GcTrunk", those of the parameters under
// "R4GcTrunkGS".
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "gcextdata.h"
#include "gcparmcall.h"
#include "srldev.h"
#include "vendor/gc.h"
#include "vendor/gcip.h"
#include "vendor/isdn.h"
#include "velim/trunkdev.h"

class CSharedDevice;
class CSrlEvent;
struct GcIpStart;

constexpr int kGcNameSize = 80;
constexpr int kGcNumberSize = 129;
constexpr int kGcResultTextSize = 128;
constexpr int kGcIsdnBlockSize = sizeof(MAKECALL_BLK);
constexpr int kGcSs7BlockSize = GC_SS7_MAKECALL_SIZE;
constexpr int kGcIeAreaSize = 256;
constexpr int kGcFrameSize = 258;
constexpr int kGcInfoSize = 1023;
constexpr int kGcAuthTextSize = 256;

class CR4GcTrunk : public CTrunkDev {
 public:
  // Protocol kinds, decided at open from the protocol and device names.
  enum Kind { kOther = 1, kIsdn = 2, kSs7 = 3, kDm3 = 4, kIp = 5 };

  CR4GcTrunk();
  ~CR4GcTrunk() override;

  static TECHTYPE GetClassTechType() { return TECHTYPE_R4GcTrunk; }
  static RESTYPE GetClassResType() { return RESTYPE_Trunk; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);
  // How often 'trunk' stands in the process-wide trunk list.
  static int ListedCount(const CR4GcTrunk* trunk);
  // Open string of a device and protocol name (false after the reports of
  // the open string); exposed for the scanner's and the tests' use.
  static bool FormatOpenString(const char* device, const char* protocol, char* out, int size, int* kind);

  long GetLineDevHandle() const { return m_srl.GetSrlHandle(); }
  long GetCrn() const { return m_crn; }
  int GetKind() const { return m_kind; }
  const char* GetOpenString() const { return m_openString; }
  // The media type the library detected on the current call.
  int GetDetectedMediaType() const { return m_mediaType; }

  TECHTYPE GetTechType() override { return TECHTYPE_R4GcTrunk; }
  bool GetSrlHandleForDevConnect(long* handle) override;
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent& event) override;
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override;
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;
  bool DoGetInt(REGID id, const int* indexes, int count, int* value) override;
  bool DoGetBool(REGID id, const int* indexes, int count, bool* value) override;
  bool DoGetStr(REGID id, const int* indexes, int count, char* buffer, int size, int* length) override;
  bool DoGetBin(REGID id, const int* indexes, int count, void* buffer, int size, int* length) override;
  bool DoSetInt(REGID id, const int* indexes, int count, int value) override;
  bool DoSetBool(REGID id, const int* indexes, int count, bool value) override;
  bool DoSetStr(REGID id, const int* indexes, int count, const char* value) override;
  bool DoSetBin(REGID id, const int* indexes, int count, const void* data, int length) override;
  bool DoAvailable() override;
  bool DoUnavailable() override;
  bool GetDependentServerResType(RESTYPE* res) override;
  bool OnTechTimer(int timer) override;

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
  bool DoAttachMedia(CMediaDev* media) override;
  bool DoDetachMedia(CMediaDev* media) override;

  // The process-wide handler of GCEV_UNBLOCKED while a line device opens.
  static long GlobalUnblockedHandler();
  // The process-wide handler of a board device's service answers.
  static long GlobalBoardSrlDevGcHandler();

 private:
  // Construction, open and close.
  void ResetCallData();
  void ListTrunk();
  bool BuildOpenString();
  bool ReadOpenProfile();
  bool CheckProfile();
  bool InitMakeCallBlock();
  void FillIsdnDefaults();
  void FillSs7Defaults();
  void ResetIpRecords();
  bool StartLibraries();
  bool BuildIpStartData(GcIpStart* start);
  bool RequestManualMode();

  // The board device, service requests and the BRI D channel.
  struct BriConfig;
  bool BoardHandle(int* handle);
  bool CloseBoardHandle(int handle);
  bool GetLinedevState(int type, int* value, bool* handled);
  bool SendSipNotify();
  bool RequestService(int type, long board);
  void EndServiceWait();
  static bool GetBriConfig(int index, BriConfig* record);
  bool BuildBriBlock(const BriConfig& record, bool timersOnly, GC_PARM_BLK** block);
  bool SendBriConfig(int station, long dchannel);
  bool ConfigureBriDChannel();
  bool OpenLineDevice(int handlerCode, int openCode, int resetCode);
  void CloseLineDevice();
  bool RefreshLineDevice(long linedev);
  bool NetworkHandle(int code, int* handle);
  void DeleteParmBlock();
  static void OnSrlEvent(void* user, const CSrlEvent& event);

  // The dispatcher and its own handlers.
  void StoreEventResult(const METAEVENT& meta);
  bool Dispatch(const METAEVENT& meta);
  bool OnOfferedFramed(const METAEVENT& meta);
  bool OnOffered(const METAEVENT& meta);
  bool OnTaskFail();
  bool OnResetLineDev();
  bool OnServiceResp(const METAEVENT& meta);

  // Call control.
  bool MakeCall();
  bool ExecuteTransfer();
  bool CollectCallerNumbers();
  bool RequestMoreDnis(int count);
  bool MonitorMakeCallEvent(unsigned long type);
  bool Drop(long crn);
  bool Release(long crn);
  GC_MAKECALL_BLK* MakeCallBlock();

  // Call events.
  bool OnDropCall(const METAEVENT& meta);
  bool OnUnblocked();
  bool OnBlocked();
  bool OnSetChanState();
  bool OnDisconnected(const METAEVENT& meta);
  bool OnCallStatus();
  bool OnAnswered(const METAEVENT& meta);
  bool OnConnected(const METAEVENT& meta);
  bool OnAccept();
  bool OnMoreDigits();
  bool OnAlerting(const METAEVENT& meta);
  bool OnSetBilling();
  bool OnProgressing(const METAEVENT& meta);
  bool OnBlindTransfer();
  bool OnSetupTransfer();
  bool OnCompleteTransfer();
  bool OnXferFailure(unsigned long type);
  bool OnHoldAck(bool acknowledged);
  bool OnRetrieveAck(bool acknowledged);
  bool CheckStillBlocked(bool* blocked);
  bool CheckLineDown(bool* down);

  // Information events and the call data they leave.
  bool SaveSigInfo(const METAEVENT& meta);
  bool StoreEventInfo(const METAEVENT& meta);
  bool CollectIncomingSigInfo(const METAEVENT& meta);
  bool SaveEventBlock(int category, const METAEVENT& meta);
  void StoreEndOfCallInfo(const METAEVENT& meta);
  bool OnNotify(const METAEVENT& meta);
  bool OnFacility(const METAEVENT& meta);
  bool OnL2Frame();
  bool OnMediaDetected();
  bool OnExtension(const METAEVENT& meta);
  bool RetrieveConvenienceData(GC_PARM_BLK* block);
  bool BadState(const char* text = "");

  // Media partner, listening and timers.
  bool AttachVoiceChannel(CMediaDev* media);
  bool DetachVoiceChannel();
  bool StartMediaDialCpa();
  bool OnDialComplete(bool success);
  bool To(DEVSTATE state, int line);

  // Parameters: the dispatcher, and the tables of the topic sources.
  const GcParmRow* FindParmRow(REGID id, GcSlot slot) const;
  bool RunParm(const GcParmRow& row, GcParmCall& call);
  static std::span<const GcParmRow> StoredParms();
  static std::span<const GcParmRow> IpParms();
  static std::span<const GcParmRow> CallParms();
  static std::span<const GcParmRow> MakeCallBlockParms();
  // Stored blocks.
  int StoredKey(const GcParmCall& call) const;
  bool StoredCount(GcParmCall& call);
  bool StoredRetrieve(GcParmCall& call);
  bool StoredDelete(GcParmCall& call);
  bool StoredOverflow(GcParmCall& call);
  bool StoredSigInfo(GcParmCall& call);
  // IP records and requests.
  long AdjustTarget(int type, long id, int systemWarning, int callWarning);
  bool InsertRecord(GcParmCall& call);
  bool TakeRecord(GcParmCall& call);
  bool SetIpNumber(GcParmCall& call);
  bool GetIpRecordValue(GcParmCall& call);
  bool SetIpText(GcParmCall& call);
  bool SendUserInfo(GcParmCall& call);
  bool SendConfigData(GcParmCall& call);
  bool SendAuthentication(GcParmCall& call);
  bool SendOwnBlock(int type, long target, int sendCode);
  bool SendCapability(GcParmCall& call);
  bool SendIpText(GcParmCall& call);
  bool SendUserInput(GcParmCall& call);
  bool SwitchT38(GcParmCall& call);
  bool AskRemote(GcParmCall& call);
  // Call requests.
  bool GetNetCrv(GcParmCall& call);
  bool GetLibraryParm(GcParmCall& call);
  bool SetLibraryParm(GcParmCall& call);
  bool SetBilling(GcParmCall& call);
  bool SetCallingAddress(GcParmCall& call);
  bool SetEventMask(GcParmCall& call);
  bool ListenToSlot(GcParmCall& call);
  bool HoldCall(GcParmCall& call);
  bool RetrieveCall(GcParmCall& call);
  bool AnswerHold(GcParmCall& call);
  bool AckService(GcParmCall& call);
  unsigned MakeCallEventBits(int code);
  bool WaitMakeCallEvent(GcParmCall& call);
  bool ClearMakeCallEvent(GcParmCall& call);
  bool GetConnectionType(GcParmCall& call);
  bool GetCallInfo(GcParmCall& call);
  bool FillElements(const GcParmCall& call, int unknownCode, int unsupportedCode, int isdnLongCode, int ss7LongCode);
  bool SendElements(GcParmCall& call);
  bool SendFrame(GcParmCall& call);
  // Make-call blocks.
  bool SetMakeCallDefaults(GcParmCall& call);
  bool SetMakeCallField(GcParmCall& call);
  bool SetStoredInt(REGID id, int value, bool* handled);
  bool SetStoredBool(REGID id, bool value, bool* handled);
  bool GetIntParam(REGID id, const int* indexes, int count, int* value, bool* handled);
  bool SetIntParam(REGID id, const int* indexes, int count, int value, bool* handled);
  bool ForgetBorrowedBlock();
  bool CurrentParm(int code, GC_PARM_DATA** parm);
  bool SetMime(REGID id, const char* text);
  bool TraceEvents(const char* option);

  CR4SrlDev m_srl;
  CGcExtensionData m_ext;
  std::atomic<bool> m_unblockedSeen{false};
  bool m_opened = false;
  char m_devName[kGcNameSize] = {};
  char m_protocol[kGcNameSize] = {};
  char m_openString[kGcNameSize] = {};
  int m_kind = kOther;

  // Profile.
  bool m_attachSupported = false, m_resetSupported = false, m_useDxDialCPA = false, m_libCpaUntouched = false;
  bool m_needDial = false, m_needCPA = false, m_needIncoming = false, m_needRemoteDisconnect = false;
  bool m_useMakeCallBlock = false, m_startLibraries = false, m_useGcListen = false, m_useExFunctions = false;
  int m_openTimeout = 0, m_sigInfoBufCount = 0, m_holdAction = 0, m_makeCallPreDelay = 0;
  bool m_ignoreAttachDelTones = false, m_isBri = false, m_canGetLineDevState = false, m_ipManualMode = false;
  int m_acceptTimeout = 0, m_transferApiType = 0;

  // The call.
  long m_crn = 0, m_consCrn = 0, m_heldCrn = 0;
  DEVSTATE m_heldState = DEVSTATE_Undefined;
  bool m_setupTransferPending = false, m_consultative = false;
  bool m_dropPending = false, m_dropDone = false;
  unsigned long m_lastEventType = 0;
  int m_gcResult = 0, m_ccLibId = 0;
  long m_ccResult = 0;
  char m_resultText[kGcResultTextSize] = {};
  char m_ccResultText[kGcResultTextSize] = {};
  char m_ani[kGcNumberSize] = {};
  char m_dnis[kGcNumberSize] = {};
  char m_billing[98] = {};
  std::array<unsigned char, kGcFrameSize> m_frame{};
  std::array<char, kGcInfoSize + 1> m_sigInfo{};
  std::array<char, kGcInfoSize> m_callInfo{};
  unsigned char m_mediaType = 0;
  int m_cpaConnectionType = 0;
  int m_billingRate = 0;  // the rate an asynchronous billing request points to
  std::array<unsigned char, kGcIsdnBlockSize> m_isdnBlock{};
  std::array<unsigned char, kGcSs7BlockSize> m_ss7Block{};
  GC_MAKECALL_BLK m_makeCall{};
  // The information-element block: its length word and data in the area
  // of the protocol kind.
  GC_IE_BLK m_ieBlock{};
  std::array<unsigned char, kGcIeAreaSize> m_ieArea1{}, m_ieArea2{};

  // Per-call options.
  bool m_storeBilling = false, m_storeAlerting = false, m_storeFacility = false, m_storeNotify = false;
  bool m_storeEndOfCall = false, m_storeIncomingSigInfo = false;
  bool m_terminateOnAlerting = false, m_terminateOnProgressing = false, m_terminateOnFacility = false;
  bool m_queueOffered = false, m_queueConnected = false, m_queueAnswered = false, m_queueCallInfo = false;
  bool m_queueSigInfo = false, m_monitorMakeCall = false, m_ignoreAckCall = false, m_ignoreVirtualCalls = false;
  bool m_getAniOnMoreDigits = false, m_manualOverlapDnis = false, m_manualRequest = false;
  bool m_overlapExpired = false, m_acceptTimer = false, m_traceActive = false, m_libCpaOn = false;
  bool m_cpaStartedOnAlerting = false, m_cpaSaidConnected = false, m_connectedSeen = false;
  bool m_unblockReset = false, m_endOfCallStored = false;
  int m_dnisDigitCount = 0, m_cpaCallTimeout = 0, m_ringsBeforeAnswer = 0, m_sigInfoId = 16;
  int m_msgTypeId = 0, m_dropCause = 16, m_dnisOverlapTimeout = 0, m_blockTimeout = 0;
  unsigned m_waitedEvents = 0, m_seenEvents = 0;
  int m_attachedVoice = -1;

  // The parameter block being built or read.
  GC_PARM_BLK* m_parmBlock = nullptr;
  bool m_borrowedBlock = false;
  uint16_t m_setId = 0, m_parmId = 0;
  uint8_t m_valueSize = 0;
  GC_PARM_DATA* m_curParm = nullptr;
  uint8_t m_extId = 0;
  uint16_t m_convenienceSet = 0, m_convenienceParm = 0;
  long m_pendingService = 0;
  long m_serviceBoard = -1;  // the board device a service request waits on
  // This trunk's use of its board device.
  CSharedDevice* m_board = nullptr;
  int m_boardHandle = -1;
  // IP MIME texts and the block that carries them: this trunk's own.
  std::string m_mimeType, m_mimeHeader, m_mimeBody;
  GC_PARM_BLK* m_mimeBlock = nullptr;
  // IP records, sent whole and filled from the remote side's answers.
  IP_CAPABILITY m_ipCap{};
  IP_RTCPINFO m_rtcp{};
  IP_H221NONSTANDARD m_h221{};
  IP_REGISTER_ADDRESS m_regAddress{};
  std::array<std::array<char, kGcAuthTextSize>, 4> m_authText{};  // realm, identity, user name, password
  IP_AUTHENTICATION m_auth{};
};
