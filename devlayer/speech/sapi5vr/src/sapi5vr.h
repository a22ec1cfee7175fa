// CSapi5VR: the recogniser over the speech-recognition interface. It shares
// a voice channel with its proxy media device, plays the prompt on it through
// user I/O and records the caller from it, by streaming while it plays (full
// duplex, the caller may barge in) or by a recording after the prompt (half
// duplex); the recording reaches the recogniser through the device's own
// input stream. One recogniser, context and grammar per device.
#pragma once
#include <atomic>
#include <cstdio>

#include "sapi/asr/sapi_asr.h"
#include "srldev.h"
#include "vendor/csp.h"
#include "vendor/voice.h"
#include "velim/vrdev.h"

// Declares a device that turns one prompt into one recognition. The inline DoPlayAndRecog methods
// pass a kind number and length limits to StartKind, which empties the record stream, lets the
// reader run and starts the audio. Caller audio then goes through StreamCallback into
// recordStream, and ReadAudio takes it out again. StoreResult leaves the text and score in members
// that the DoGetHypo methods read back, so they describe the last stored result. The atomic flags
// steer the audio path while the other members hold the set-up of the current run.
class CSapi5VRInputStream;
class CStream;

class CSapi5VR : public CVRDev {
 public:
  // Kinds 0 to 9 are the fixed ones and 10 is the grammar named by the caller. The number indexes
  // grammarFiles and the tables of grammar ids and word joining, so a new kind needs an entry in
  // each.
  static constexpr int kKindCount = 11;
  static constexpr int kPathSize = 260;

  static TECHTYPE GetClassTechType() { return TECHTYPE_Sapi5VR; }
  static RESTYPE GetClassResType() { return RESTYPE_VR; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);

  CSapi5VR();
  ~CSapi5VR() override;

  TECHTYPE GetTechType() override { return TECHTYPE_Sapi5VR; }
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent& event) override;
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override;
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;
  bool DoGetBool(REGID id, const int* indexes, int count, bool* value) override;
  bool DoSetInt(REGID id, const int* indexes, int count, int value) override;
  bool DoSetBool(REGID id, const int* indexes, int count, bool value) override;
  bool DoAvailable() override;
  bool DoUnavailable() override;
  bool UsesProxyServer() override { return true; }
  bool GetDependentServerResType(RESTYPE* res) override { return *res = RESTYPE_Media, true; }
  bool OnTechMsg(int n, WPARAM wParam, LPARAM lParam) override;
  bool OnTechTimer(int timer) override;

  bool NeedMedia(bool* need) override { return *need = true, true; }
  // The first argument is the kind number and must agree with the order of the grammar id table.
  // The next two are the least and most characters in the result, where -1 means no upper limit. A
  // single digit is kind 1 with limits 1 and 1.
  bool DoPlayAndRecogYesNo(const char* t) override { return StartKind(0, 1, -1, t); }
  bool DoPlayAndRecogDigit(const char* t) override { return StartKind(1, 1, 1, t); }
  bool DoPlayAndRecogDigits(int least, int most, const char* t) override { return StartKind(2, least, most, t); }
  bool DoPlayAndRecogInt(const char* t) override { return StartKind(3, 1, -1, t); }
  bool DoPlayAndRecogDate(const char* t) override { return StartKind(4, 1, -1, t); }
  bool DoPlayAndRecogTime(const char* t) override { return StartKind(5, 1, -1, t); }
  bool DoPlayAndRecogPhoneNumber(const char* t) override { return StartKind(6, 1, -1, t); }
  bool DoPlayAndRecogAlpha(int least, int most, const char* t) override { return StartKind(7, least, most, t); }
  bool DoPlayAndRecogAlphaNum(int least, int most, const char* t) override { return StartKind(8, least, most, t); }
  bool DoPlayAndRecogMoney(const char* t) override { return StartKind(9, 1, -1, t); }
  bool DoPlayAndRecogUser(const char* grammar, const char* termDigits) override;
  bool DoPlayAndRecogGrammar(const char* grammar, const char* termDigits) override;
  bool DoRecogForm(const char* form) override;
  bool DoStartSession() override;
  bool DoEndSession() override;
  bool DoIsDTMFSupported(bool* supported) override { return *supported = false, true; }
  bool DoDisableWordSpotting() override;
  bool DoEnableWordSpotting(const char* words) override;
  bool DoGetHypoCount(int* count) override;
  bool DoGetHypoScore(int hypo, int* score) override;
  bool DoGetHypoStr(int hypo, char* buffer, int size, int* length) override;
  bool DoGetWordCount(int hypo, int* count) override;
  bool DoGetWordId(int hypo, int word, int* id) override;
  bool DoGetWordStr(int hypo, int word, char* buffer, int size, int* length) override;
  bool DoGetWordScore(int hypo, int word, int* score) override;
  bool DoIsWordScoreSupported(bool* supported) override { return *supported = false, true; }
  bool DoGetFieldValue(const char* field, char* buffer, int size, int* length) override;
  bool GetStreamHandleFactory(CStreamHandleFactory** out) override;
  bool ChoosePlayMode(CStream* stream, bool* handle, bool* memory, bool* convert, CDataFormat& deviceFormat) override;
  bool ExposeSegment(bool* expose) override { return *expose = true, true; }

  // The audio path (also reached from the channel's user I/O and streaming).
  bool StreamCallback(const char* data, long count);
  bool ReadAudio(void* data, long size, long* read);
  // Static because the streaming call takes a plain function. It finds its device through the
  // channel map, so the channel has to be registered before streaming starts.
  static int CspStreamCallback(int channel, char* buffer, unsigned length);
  bool ReportNotImplemented();

 private:
  friend struct Sapi5VRUserIo;

  void ResetMembers();
  bool StartKind(int kind, int least, int most, const char* termDigits);
  bool ReadTechProfile();
  bool AttachChannel();
  bool CreateRecognition(int base);
  void ReleaseObjects();
  void ReleaseAll();
  bool ReleaseRecognition();
  bool OnRecoEvents();
  bool OnPhraseStart();
  bool OnRecognition(ISpRecoResult* result);
  bool OnFalseRecognition();
  bool StoreResult(ISpRecoResult* result);
  bool SelectRecognizer(int n);
  bool EndRecognition();
  void CloseSaveFile();
  void OpenSaveFile(int warning);
  static void NotifyCallback(WPARAM wParam, LPARAM lParam);

  // Audio path.
  bool FormatToXPB(int fileType, const CDataFormat& format, DX_XPB* xpb);
  bool StartRecognition(const char* termDigits);
  bool StartRecording();
  bool PlayPrompt();
  bool SetPlayUserIo();
  bool SetRecordUserIo();
  bool RestoreUserIo();
  bool SetCspParams(int tapLength, int bargeIn, int vadInitiated, int bufferSize, int nlp);
  bool RestoreCspParams();
  bool StopStreaming();
  static bool RegisterChDev(int channel, CSapi5VR* dev);
  static bool UnregisterChDev(int channel);

  CR4SrlDev srlDev;
  int kind = 0;
  // Both limits apply only when above zero, so -1 switches a limit off. They count bytes of the
  // UTF-8 text after any joining of words.
  int minLength = -1;
  int maxLength = -1;
  int channel = -1;
  // Slots 0 to 9 come from the technology profile. Slot 10 is overwritten by each
  // DoPlayAndRecogGrammar call.
  char grammarFiles[kKindCount][kPathSize] = {};
  CDataFormat* audioFormat = nullptr;
  CStream* recordStream = nullptr;
  // This block and the ones below are members because the play and record calls are asynchronous
  // and return while the library may still use them. The prompt and the half-duplex recording
  // share iott, so they must not overlap.
  DX_IOTT iott{};
  DV_TPT playTpt{}, recordTpt{};
  DX_XPB playXpb{}, recordXpb{};
  DX_UIO* savedUio = nullptr;
  // Holds the contents of the previous user-I/O table, and this copy is what RestoreUserIo
  // installs again. It is meaningful only while uioSaved is true.
  DX_UIO savedCopy{};
  bool uioSaved = false;
  bool saveAudio = false;
  char saveFileName[130] = {};
  std::FILE* saveFile = nullptr;
  ISpRecognizer* recognizer = nullptr;
  ISpRecoContext* context = nullptr;
  ISpRecoGrammar* grammar = nullptr;
  ISpEventSource* eventSource = nullptr;
  // UTF-8 and always terminated. An empty string means there is no hypothesis, which is how the
  // DoGetHypo methods test for a result.
  char result[1024] = {};
  int score = 0;
  CSapi5VRInputStream* inputStream = nullptr;
  // Gates StreamCallback: while false, incoming audio is accepted and dropped. It is atomic
  // because the audio callbacks read it while the device's own methods change it.
  std::atomic<bool> streaming{false};
  bool promptPlaying = false;
  // Keeps ReadAudio waiting for more data. Clearing it is what lets a blocked read return early
  // with what it has.
  std::atomic<bool> inputRunning{false};
  // Set by the first buffer of a recording, so that the message announcing audio is posted once
  // per recording. It has to be reset before each start.
  std::atomic<bool> firstData{false};
  // A default that survives unless the profile gives a value above zero. The two response speeds
  // below are overwritten by whatever the profile holds.
  int postPromptSilenceMs = 5000;
  int responseSpeed = 150;
  int complexResponseSpeed = 3000;
  char termDigits[256] = {};
  bool speechStarted = false;
  bool halfDuplex = false;
  bool recordBeep = true;
  char dialogicName[32] = {};
  bool coInitialized = false;
};
