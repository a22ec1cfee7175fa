// COsrVR: the OpenSpeech recogniser device. It shares the voice channel of
// its proxy media device: it plays the prompt there through user I/O while
// the channel's echo-cancelled stream carries the caller's audio to its
// speech channel (full duplex, so the caller may barge in). The recognition
// thread's statuses come back as posted COsrVREvents; the XML result is
// parsed into hypotheses on the owner thread.
#pragma once
#include <cstdint>

#include "srldev.h"
#include "vendor/csp.h"
#include "vendor/voice.h"
#include "velim/event.h"
#include "velim/vrdev.h"

// Declares a recogniser that brings ten built-in kinds of question and one grammar of the caller's
// down to a single start, StartKind, told apart by a number that indexes the grammar table. The
// members hold what has to outlast that call: the prompt and stream tables, the flags that say
// what is running, and the lengths and digits needed when events arrive. The board reaches the
// object through a static callback and ReadPrompt, while a small event class carries the
// recogniser's status back.
class COsrVrSpeechChan;
class COsrContentHandler;
class CSAXParser;
class CDataFormat;
class CStream;

class COsrVREvent : public TEvent<COsrVREvent> {
 public:
  COsrVREvent() = default;
  COsrVREvent(int status, int techIndex) : Status(status), TechIndex(techIndex) {}
  bool Describe(char* text, int size, int* needed) const override;
  bool CopyFrom(const COsrVREvent& other) override;

  // Copied with the event by CopyFrom but not shown by Describe.
  uint32_t Reserved1 = 0;
  uint32_t Reserved2 = 0;
  // One of the SWIrec_STATUS values; OnRecognitionEvent chooses its course by it.
  int Status = 0;
  int TechIndex = 0;
};

class COsrVR : public CVRDev {
 public:
  // Entries 0 to 9 of grammars are the built-in kinds, 10 is the caller's own grammar and 11 the
  // word-spotting one. A new built-in kind therefore moves the next two constants and also changes
  // the size of grammars, the id table and the filter table.
  static constexpr int kKindCount = 10;
  static constexpr int kGrammarKind = 10;
  static constexpr int kWordSpotEntry = 11;
  // Includes the terminator, so the longest grammar text is 127 characters.
  static constexpr int kGrammarSize = 128;

  static TECHTYPE GetClassTechType() { return TECHTYPE_OsrVR; }
  static RESTYPE GetClassResType() { return RESTYPE_VR; }
  static bool GetClassRouterInfoFactory(CRouterInfoFactory** factory);

  COsrVR();
  ~COsrVR() override;

  TECHTYPE GetTechType() override { return TECHTYPE_OsrVR; }
  bool DoOpen() override;
  bool DoClose() override;
  bool DoReset() override;
  bool DoAbort() override;
  bool DoEventNotify(const CEvent& event) override;
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override { return GetClassRouterInfoFactory(factory); }
  bool DoListen(TECHTYPE tech, int index) override;
  bool DoUnlisten() override;
  bool DoGetInt(REGID id, const int* indexes, int count, int* value) override;
  bool DoGetStr(REGID id, const int* indexes, int count, char* buffer, int size, int* needed) override;
  bool DoSetInt(REGID id, const int* indexes, int count, int value) override;
  bool DoSetStr(REGID id, const int* indexes, int count, const char* value) override;
  bool DoAvailable() override;
  bool DoUnavailable() override;
  bool UsesProxyServer() override { return true; }
  // Assigns and returns true in one expression; the other one-line answers in this class do the
  // same. Attach later insists that the media server is an R4DxMedia device.
  bool GetDependentServerResType(RESTYPE* res) override { return *res = RESTYPE_Media, true; }
  bool OnTechMsg(int n, WPARAM wParam, LPARAM lParam) override;

  bool NeedMedia(bool* need) override { return *need = true, true; }
  // The first argument must match the position of the kind's grammar in the table. The lengths 1
  // and -1 mean at least one character and no upper limit.
  bool DoPlayAndRecogYesNo(const char* t) override { return StartKind(0, t, 1, -1); }
  // The limits are 1 and 1, but this kind is not among the filtered ones, so they do not cut its
  // hypotheses.
  bool DoPlayAndRecogDigit(const char* t) override { return StartKind(1, t, 1, 1); }
  // Here the lengths come from the caller: a maximum below the minimum is refused, and the
  // hypotheses are filtered by them at the end.
  bool DoPlayAndRecogDigits(int least, int most, const char* t) override { return StartKind(2, t, least, most); }
  bool DoPlayAndRecogInt(const char* t) override { return StartKind(3, t, 1, -1); }
  bool DoPlayAndRecogDate(const char* t) override { return StartKind(4, t, 1, -1); }
  bool DoPlayAndRecogTime(const char* t) override { return StartKind(5, t, 1, -1); }
  bool DoPlayAndRecogPhoneNumber(const char* t) override { return StartKind(6, t, 1, -1); }
  bool DoPlayAndRecogAlpha(int least, int most, const char* t) override { return StartKind(7, t, least, most); }
  bool DoPlayAndRecogAlphaNum(int least, int most, const char* t) override { return StartKind(8, t, least, most); }
  bool DoPlayAndRecogMoney(const char* t) override { return StartKind(9, t, 1, -1); }
  bool DoPlayAndRecogUser(const char* grammar, const char* termDigits) override;
  bool DoPlayAndRecogGrammar(const char* grammar, const char* termDigits) override;
  bool DoRecogForm(const char* form) override;
  bool DoStartSession() override;
  bool DoEndSession() override;
  // Digits are not offered as recognition input, though one listed in termDigits still ends a
  // recognition through OnVoiceEvent.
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

  bool ReportDigit();
  bool FormatToXPB(int fileType, const CDataFormat& format, DX_XPB* xpb);
  // The board's streaming callback and the prompt's user I/O read.
  static int StreamCallback(int handle, char* buffer, unsigned length);
  // Called through the user I/O table with the board's buffer; returns the number of bytes read,
  // or -1.
  int ReadPrompt(char* buffer, unsigned count);

  // For tests: the speech channel and the parsed result.
  COsrVrSpeechChan* Channel() const { return channel; }
  // Belongs to the device: null before opening, and no longer valid after Release.
  COsrContentHandler* Result() const { return handler; }

 private:
  void ResetMembers();
  bool Initialise();
  void LoadGrammars();
  void Release();
  bool StartKind(int kind, const char* termDigits, int minLen, int maxLen);
  bool OnRecognitionEvent(const COsrVREvent& event);
  bool OnVoiceEvent(const CEvent& event);
  bool CheckHypoIndex(int hypo);
  bool TooLong(const char* value, int limit, int code);

  // The audio path.
  bool Attach();
  void Detach();
  bool SetStreamingCsp();
  bool RestoreCsp();
  bool StartStreaming();
  void StopStreaming();
  bool PlayPrompt();
  void StopPrompt();
  bool SetPromptUserIo();
  void RestoreUserIo();

  // Owned. A non-null pointer also means that the device is open.
  COsrVrSpeechChan* channel = nullptr;
  CR4SrlDev srlAttachment;
  // The play tables are members, not locals, because the play is asynchronous and goes on after
  // PlayPrompt has returned.
  DX_IOTT playIott{};
  DV_TPT playTpt[2]{};
  DX_XPB playXpb{};
  DV_TPT streamTpt{};
  DX_XPB streamXpb{};
  DX_UIO* savedUio = nullptr;
  // The channel's user I/O functions from before the prompt, held by value; they count while
  // uioSaved is true.
  DX_UIO savedCopy{};
  bool uioSaved = false;
  // Set through REGID_OsrParam. It names the engine parameter for later get and set calls, and
  // holds the hypothesis number as text when a result's grammar is asked for.
  char paramName[128] = {};
  int minLen = -1, maxLen = -1;
  // True from a successful play call until StopPrompt or the play's end event. Together with
  // streaming it makes the stop methods safe to repeat.
  bool promptPlaying = false;
  bool streaming = false;
  // Works on handler, so it must be deleted first.
  CSAXParser* parser = nullptr;
  COsrContentHandler* handler = nullptr;
  char audioFormat[32] = {};
  // The digits that end the current recognition; both the prompt's termination table and
  // OnVoiceEvent use them.
  char termDigits[256] = {};
  CDataFormat* deviceFormat = nullptr;
  CStream* bufferStream = nullptr;
  int dxHandle = -1;
  char partnerName[32] = {};
  // The kind of the current or last recognition, and so the index of its grammar.
  int kind = 0;
  // Twelve entries: the ten kinds, then kGrammarKind and kWordSpotEntry.
  char grammars[12][kGrammarSize] = {};
  bool wordSpotting = false;
  char wordSpottingMode[32] = {};
  // Weights for the grammar of a recognition, for grammars activated by REGID, and for the
  // word-spotting grammar, in that order.
  int defaultWeight = 0, parallelWeight = 0, wordSpotWeight = 0;
};
