// CR4DxMedia: one voice channel of the board (its name, "dxxxB1C1", from the
// profile) as a media device. The hooks start the voice library's functions
// asynchronously; the channel's completion events reach the owner thread
// through the event pump and end the commands there. Errors are reported
// under the source "R4DxMedia", those of the parameters under "R4DxMediaGS".
//
// In pull mode the voice library calls the user-I/O routines on the board's
// own thread; the transfer table names the device by a small integer id (a
// file handle field has no room for a pointer here), which the routines look
// up in a process-wide table under a lock.
#pragma once
#include <array>
#include <cstdint>

#include "srldev.h"
#include "vendor/voice.h"
#include "velim/mediadev.h"

class CSharedDevice;
class CSrlEvent;

constexpr int kDxTransferEntries = 256;
constexpr int kDxTermEntries = 20;
constexpr int kDxCpaResults = 16;
constexpr int kDxMaxToneTerms = 16;
constexpr int kDxNameSize = 32;
constexpr int kDxToneIdOffset = 91;
constexpr int kDxFirstDisconnectTone = 190;
constexpr int kDxLastDisconnectTone = 199;
constexpr long kDxPullScratch = 4096;

class CR4DxMedia : public CMediaDev {
 public:
  CR4DxMedia();
  ~CR4DxMedia() override;

  static TECHTYPE GetClassTechType() { return TECHTYPE_R4DxMedia; }
  static RESTYPE GetClassResType() { return RESTYPE_Media; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);

  // The SC-bus slot of the last successful listen, -1 before any.
  int GetListenSlot() const { return m_listenSlot; }
  bool HasDisconnectTones() const { return m_disconnectTonesDefined; }

  TECHTYPE GetTechType() override { return TECHTYPE_R4DxMedia; }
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
  bool DoSetInt(REGID id, const int* indexes, int count, int value) override;
  bool DoSetBool(REGID id, const int* indexes, int count, bool value) override;
  bool DoSetStr(REGID id, const int* indexes, int count, const char* value) override;
  bool DoAvailable() override;
  bool DoUnavailable() override;
  bool OnTechTimer(int timer) override;

  bool DoPlayHandle(const char* termDigits) override;
  bool DoPlayMemory(const char* termDigits) override;
  bool DoPlayTone(const CTone& tone, const char* termDigits) override;
  bool DoPlayDigits(const char* digits) override;
  bool DoRecordHandle(long maxTime, long maxSilence, const char* termDigits) override;
  bool DoRecordMemory(long maxTime, long maxSilence, const char* termDigits) override;
  bool DoGetDigits(int maxDigits, long maxTime, long interDigitTime, const char* termDigits) override;
  bool DoClearDigitBuffer() override;
  bool DoGetDigitCount(int* count) override;
  bool DoDial(const char* number, bool cpa) override;
  bool GetStreamHandleFactory(CStreamHandleFactory** out) override;
  bool ChoosePlayMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                      CDataFormat& deviceFormat) override;
  bool ChooseRecordMode(CStream* stream, bool* handle, bool* memory, bool* convert,
                        CDataFormat& deviceFormat) override;
  bool ExposeSegment(bool* expose) override;
  bool IsCPASupported(bool* supported) override;
  bool IsDialSupported(bool* supported) override;
  bool DoEnableDigitNotify(bool enable) override;
  bool DoEnableToneNotify(char tone, bool enable) override;

  // The format block of a file type and data format (false after error 9, 10 or 11).
  bool FormatToXPB(FILETYPE type, const CDataFormat& format, DX_XPB* xpb);
  // The termination table of play, record and tone play.
  bool BuildPlayTpt(long maxTime, long maxSilence, const char* termDigits);
  const DV_TPT* TerminationTable() const { return m_tpt.data(); }
  const DX_IOTT* TransferTable() const { return m_iott.data(); }

  // The user-I/O routines (fd: the device's id).
  static int PlayRead(int fd, char* buffer, unsigned count);
  static int PlayWrite(int fd, char* buffer, unsigned count);
  static long PlaySeek(int fd, long offset, int whence);
  static int RecordRead(int fd, char* buffer, unsigned count);
  static int RecordWrite(int fd, char* buffer, unsigned count);
  static long RecordSeek(int fd, long offset, int whence);

 private:
  struct BusyState {
    bool ok = true, voxBusy = false, lsiBusy = false, awaited = false;
  };

  void Initialise();
  static void OnSrlEvent(void* user, const CSrlEvent& event);
  // Open: the channel name, the shared handle and the attachment.
  bool ReadChannelName(int code, bool gs);
  bool AttachChannel();
  bool OpenChannel();
  void CloseChannel();
  bool RemoveTones(int code, bool gs);
  BusyState CheckBusy();
  bool Idle(int line);
  bool IgnoredWhenIdle() const;

  // Events.
  bool OnSrl(const CSrlEvent& event);
  bool OnRecordCompleted();
  bool OnGetDigitsCompleted();
  bool OnDialCompleted();
  bool OnCallProgressCompleted();
  bool OnErrorEvent(const CSrlEvent& event);
  bool OnToneCompleted();
  bool OnChannelStatus(const CSrlEvent& event);
  bool EndWait(bool* waiting, int timer);
  void ReadCallProgress();

  // Play and record.
  bool CheckTermDigits(const char* termDigits, unsigned short* mask);
  bool AddToneTerminations(const char* termDigits, int* at);
  bool ClearTpt(int code);
  void FinishTpt(int filled);
  bool ChooseMode(CStream* stream, bool* handle, bool* memory, bool* convert, CDataFormat& target);
  bool FillPlayEntry(int i, CStreamHandle* list, CStream* stream, FILETYPE* firstType,
                     CDataFormat* firstFormat);
  bool InstallUserIo(bool forRecord);
  bool StartRecord();
  static CR4DxMedia* Lookup(int fd);

  // Tones and digits.
  bool BuildTone(const CTone& tone, int id, int unknownCode, const char* name, int buildCode, bool gs);
  bool ArmToneChar(char c);

  // Parameters.
  bool GetIntParam(REGID id, const int* indexes, int* value, bool* handled);
  bool SetIntParam(REGID id, const int* indexes, int value, bool* handled);
  bool SetBoolParam(REGID id, bool value, bool* handled);
  bool DefineTone(const char* text);
  bool ChangeCallAnalysisTone(const char* text);
  bool DialWithCompletion(const char* digits);
  bool SwitchDevice(bool on);
  bool WaitFor(bool audio, int timeoutMs, bool* value);
  bool AnalogSlot(int board, int* value);
  static bool StopOnAbort(CDev* dev);

  int m_id = 0;
  CR4SrlDev m_srl;
  int m_handle = -1;
  bool m_supportsG726 = false;
  bool m_supportsG721 = false;
  bool m_supportsTrueSpeech = true;
  bool m_completionPending = false;
  bool m_dialWithAnalysis = true;
  bool m_digitNotify = false;
  bool m_useDigitCountEvents = false;
  bool m_record2BeepDisabled = false;
  std::array<DX_IOTT, kDxTransferEntries> m_iott{};
  std::array<DV_TPT, kDxTermEntries> m_tpt{};
  DX_XPB m_xpb{};
  TN_GEN m_toneTemplate{};
  DV_DIGIT m_digits{};
  // The routines installed before this device's own.
  DX_UIO m_savedUio{};
  bool m_userIoSaved = false;
  int m_toneRepeatsLeft = 0;
  int m_toneOffTimeMs = 0;
  std::array<int, kDxCpaResults> m_cpa{};
  bool m_recordBeep = true;
  DX_CAP m_cap{};
  std::array<bool, 128> m_toneDefined{};
  bool m_disconnectTonesDefined = false;
  bool m_useDxCallpCPA = false;
  bool m_record2 = false;
  int m_record2Slot = -1;
  bool m_ignoreIdleToIdle = false;
  int m_listenSlot = -1;
  int m_digitCount = 0;
  bool m_disabled = false;
  bool m_useAGC = true;
  bool m_audioEventsEnabled = false;
  bool m_audioDetected = false;
  bool m_waitingAudio = false;
  bool m_silenceDetected = false;
  bool m_waitingSilence = false;
  int m_preStopAbortDelay = 300;
  bool m_opened = false;
  char m_name[kDxNameSize] = {};
  // Pull reads of the board's thread (only while a play runs).
  std::array<char, kDxPullScratch> m_pullScratch{};
};
