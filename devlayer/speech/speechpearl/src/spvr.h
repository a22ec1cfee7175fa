// CSPVR: the SpeechPearl recogniser device. The echo-cancelled stream of its
// proxy's voice channel brings the caller's audio to a buffer; on the owner
// thread it goes through the voice-activity detector, whose speech goes to
// the recogniser. The prompt plays on the media partner and stops when the
// caller starts speaking. Results come back through the engine's callback.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "speech/speechpearl.h"
#include "vendor/csp.h"
#include "vendor/voice.h"
#include "velim/event.h"
#include "velim/vrdev.h"

// Declared only, since this header uses them by pointer and reference; a source that calls into
// them includes their headers.
class CDataFormat;
class CStream;

// Carries one happening from a callback to OnSPVREvent. Engine and detector share the type and are
// told apart by number: 1001 to 1003 are the detector's.
class CSPVREvent : public TEvent<CSPVREvent> {
 public:
  CSPVREvent() = default;
  CSPVREvent(int data, int type, int techIndex) : Data(data), Type(type), TechIndex(techIndex) {}
  bool Describe(char* text, int size, int* needed) const override;
  bool CopyFrom(const CSPVREvent& other) override;

  // For a final result this is the engine's result handle, cast to int in EventCallBack and back
  // to unsigned before OnResult fetches it.
  int Data = 0;
  int Type = 0;
  int TechIndex = 0;
};

// One KTV parameter: a typed name and value for the dynamic loads.
struct SpvrKtv {
  std::string name;
  int type = 0;  // 0 string, 1 integer, 2 real, 3 boolean
  std::string text;
  int number = 0;
  double real = 0;
};

// A device is opened, then given a session, and only then can it recognise, because the
// recognition handle is set by DoStartSession and cleared by DoEndSession. Each recognition
// activates a resource, starts, and ends when an event puts the device back to Idle.
class CSPVR : public CVRDev {
 public:
  // Size of the arrays indexed by kind, so valid indexes are 0 to 11.
  static constexpr int kKinds = 12;
  // Kinds 0 to 9 are the built-in ones passed by the inline methods below. This value also sizes
  // the table of activation error codes.
  static constexpr int kGrammarKind = 10;
  static constexpr int kWordSpot = 11;
  // Equal to kKinds and so one past the end of the per-kind arrays: it marks a learning run and
  // must not be used to index them.
  static constexpr int kLearning = 12;
  static constexpr int kNameSize = 128;
  static constexpr int kPathSize = 260;
  static constexpr long kRecordBuffer = 32768;

  static TECHTYPE GetClassTechType() { return TECHTYPE_SPVR; }
  static RESTYPE GetClassResType() { return RESTYPE_VR; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);

  CSPVR();
  ~CSPVR() override;

  TECHTYPE GetTechType() override { return TECHTYPE_SPVR; }
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent& event) override;
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override { return GetClassRouterInfoFactory(factory); }
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;
  bool DoGetInt(REGID id, const int* indexes, int count, int* value) override;
  bool DoGetBool(REGID id, const int* indexes, int count, bool* value) override;
  bool DoGetStr(REGID id, const int* indexes, int count, char* buffer, int size, int* needed) override;
  bool DoSetInt(REGID id, const int* indexes, int count, int value) override;
  bool DoSetBool(REGID id, const int* indexes, int count, bool value) override;
  bool DoSetStr(REGID id, const int* indexes, int count, const char* value) override;
  bool DoAvailable() override;
  bool DoUnavailable() override;
  bool UsesProxyServer() override { return true; }
  // The comma form stores the answer and then returns true for the call itself. The two are
  // separate: DoIsDTMFSupported succeeds while answering false.
  bool GetDependentServerResType(RESTYPE* res) override { return *res = RESTYPE_Media, true; }
  bool OnTechMsg(int n, WPARAM wParam, LPARAM lParam) override;

  bool NeedMedia(bool* need) override { return *need = true, true; }
  // The first number is the kind, which selects the resource and its error code; the next two are
  // the least and most length, with -1 for no upper limit. A single digit is kind 1 with lengths 1
  // and 1, while the digits call passes its caller's limits with kind 2.
  bool DoPlayAndRecogYesNo(const char* t) override { return Recognise(0, 1, -1, t); }
  bool DoPlayAndRecogDigit(const char* t) override { return Recognise(1, 1, 1, t); }
  bool DoPlayAndRecogDigits(int least, int most, const char* t) override { return Recognise(2, least, most, t); }
  bool DoPlayAndRecogInt(const char* t) override { return Recognise(3, 1, -1, t); }
  bool DoPlayAndRecogDate(const char* t) override { return Recognise(4, 1, -1, t); }
  bool DoPlayAndRecogTime(const char* t) override { return Recognise(5, 1, -1, t); }
  bool DoPlayAndRecogPhoneNumber(const char* t) override { return Recognise(6, 1, -1, t); }
  bool DoPlayAndRecogAlpha(int least, int most, const char* t) override { return Recognise(7, least, most, t); }
  bool DoPlayAndRecogAlphaNum(int least, int most, const char* t) override { return Recognise(8, least, most, t); }
  bool DoPlayAndRecogMoney(const char* t) override { return Recognise(9, 1, -1, t); }
  bool DoPlayAndRecogUser(const char* grammar, const char* termDigits) override;
  bool DoPlayAndRecogGrammar(const char* grammar, const char* termDigits) override;
  bool DoRecogForm(const char* form) override;
  bool DoStartSession() override;
  bool DoEndSession() override;
  bool DoIsDTMFSupported(bool* supported) override { return *supported = false, true; }
  bool DoDisableWordSpotting() override;
  bool DoEnableWordSpotting(const char* word) override;
  bool DoGetHypoCount(int* count) override;
  bool DoGetHypoScore(int hypo, int* score) override;
  bool DoGetHypoStr(int hypo, char* buffer, int size, int* length) override;
  bool DoGetWordCount(int hypo, int* count) override;
  bool DoGetWordId(int hypo, int word, int* id) override;
  bool DoGetWordStr(int hypo, int word, char* buffer, int size, int* length) override;
  bool DoGetWordScore(int hypo, int word, int* score) override;
  bool DoIsWordScoreSupported(bool* supported) override { return *supported = true, true; }
  bool DoGetFieldValue(const char* field, char* buffer, int size, int* length) override;
  bool GetStreamHandleFactory(CStreamHandleFactory** out) override;
  bool ChoosePlayMode(CStream* stream, bool* handle, bool* memory, bool* convert, CDataFormat& deviceFormat) override;
  bool ExposeSegment(bool* expose) override { return *expose = true, true; }
  bool OnMediaCommandComplete(bool success) override;

  // Callbacks of the engine, the detector and the board's stream.
  static int32_t EventCallBack(uint32_t session, uint32_t data, int32_t type, uintptr_t user);
  static void VadCallback(uint32_t channel, int32_t event, uintptr_t user);
  // Gets only the board's handle and no user value, unlike the two callbacks above, so the device
  // has to be found through the handles tied to devices by RegisterChDev.
  static int CspStreamCallback(int handle, char* buffer, unsigned length);
  bool StreamCallback(const char* data, long length);

  // The KTV parameters in force (for tests).
  const std::vector<SpvrKtv>& Ktv() const { return ktv; }

 private:
  // Sets fields and releases no handles; see Teardown for that.
  void ResetMembers();
  bool ReadTechProfile();
  bool ReadReserveResources();
  bool AttachProxyMedia();
  bool Recognise(int kind, int least, int most, const char* termDigits);
  bool StartRecognition(const char* termDigits);
  bool StartActivated(const char* termDigits);
  bool OnSPVREvent(const CSPVREvent& event);
  bool OnResult(uint32_t handle);
  void FreeResult();
  bool StopStreaming();
  // The code differs by caller, 108 at the end of a sentence and 112 when nothing was recorded.
  bool StopCsp(int code);
  bool SetCspParams(const int* values, const int* codes);
  bool SetIdleCspParams();
  void CloseSaveFile();
  // Also runs after an open that failed early, so each step has to accept a device that holds
  // little or nothing.
  void Teardown(bool unavailable);
  static bool RegisterChDev(int handle, CSPVR* dev);
  static void UnregisterChDev(int handle);
  void ReleaseVoice();
  // The process-wide detector: the first user creates it, the last destroys it.
  bool AcquireDetector();
  // Teardown calls this even if the open failed before AcquireDetector, so it must cope with a
  // device that holds no share.
  void ReleaseDetector();
  static uint32_t SharedDetector();

  // Results and word spotting.
  bool TrimResults();
  const DS_SP_RESULT_DATA* Data() const;
  bool FindAttribute(int hypo, const DS_SP_ATTRIBUTE** out);
  bool HypothesisOf(int n, int rangeCode, const DS_SP_HYPOTHESIS** out);
  bool WordOf(int n, int w, int hypoCode, int wordCode, const DS_SP_WORDRESULT** out);

  // Parameters.
  bool SetKtv(const char* text);
  bool LoadGrammarFile(const char* path);
  bool ReadGrammarFile(const char* path, std::unique_ptr<char[]>& text, size_t* size);
  bool LocalWord(REGID id, bool value);

  // Once true, engine events are dropped in EventCallBack.
  bool destroying = false;
  // Zero means none. recognition is a copy of session and is not closed separately, while
  // resourceSet is a handle of its own and must be released.
  uint32_t engine = 0, session = 0, recognition = 0, resourceSet = 0;
  // Whole seconds on the steady clock, not a time of day.
  long long engineCreated = 0;
  char systemDir[kPathSize] = {}, parameterFile[kPathSize] = {};
  // The engine's raw result, replaced by each final result; empty when there is none.
  std::vector<unsigned char> result;
  int kind = 0;
  char resource[kKinds][kNameSize] = {};
  char attribute[kKinds][kNameSize] = {};
  int resultType[kKinds] = {};
  // -1 means that no limit is set, as for a grammar.
  int minLength = -1, maxLength = -1;
  bool audioSave = false;
  char audioFilename[kNameSize] = {};
  std::FILE* audioFile = nullptr;
  // While true, DoEndSession first removes the words and stays in the session if that fails.
  bool localWordsAdded = false;
  // Read when a session starts; a later change takes effect with the next session.
  std::vector<std::string> reserveNames;
  char vadParameterFile[kPathSize] = {};
  bool holdsVad = false;
  char audioFormat[32] = {};
  uint32_t detectorChannel = 0;
  // Owned: created in DoOpen and deleted by a full Teardown, but kept when the device only becomes
  // unavailable.
  CDataFormat* format = nullptr;
  // Follows the same lifetime as format, but is given back through CStreamMgr::Close and not
  // deleted.
  CStream* recordStream = nullptr;
  bool promptPlaying = false;
  // Atomic so that a callback on another thread can read it while the owner thread clears it.
  std::atomic<bool> streaming{false};
  // -1 means no channel, and Teardown then skips all the voice steps.
  int voiceHandle = -1;
  // The resource texts take indexes 0 to 7 and the word texts 8 to 12.
  char texts[13][kPathSize] = {};  // the eight resource texts, then the five word texts
  std::vector<SpvrKtv> ktv;
  // Makes the next grammar recognition a learning run. A final result clears it; a stop or a
  // recognition that understood nothing leaves it set.
  bool learning = false;
  // Raised by StartActivated and lowered by OnSPVREvent, one for each stop event to be swallowed.
  int stopsToIgnore = 0;  // stop events of recognitions that never started
  bool haltPromptOnUtterance = true;
  char dialogicName[32] = {};
};
