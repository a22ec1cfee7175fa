// COsrVR: opening and closing, the course of a recognition, its completion
// and the result questions.
#include "osrvr.h"

#include <cstdio>
#include <cstring>

#include "osrresult.h"
#include "osrstatus.h"
#include "osrvrspeechchan.h"
#include "srlevent.h"
#include "velim/dataformat.h"
#include "velim/devfactory.h"
#include "velim/enum_names.h"
#include "velim/ovglobal.h"
#include "velim/routerinfo.h"
#include "velim/streammgr.h"

// Takes a recognition from its start to its result. Opening reads the settings, then builds the
// voice attachment, the buffer stream, the parser and the speech channel; the speech channel comes
// last, and its pointer marks the device as open. StartKind starts the caller's audio and then the
// prompt, and from there events drive the work. An ending status deactivates the grammar, has the
// XML parsed into the handler and sets the device Idle. The hypothesis questions read that
// handler, which the next start empties.
#define VRSTORE() ErrStore("OsrVr", __LINE__)
// __LINE__ gives the line where the macro is used, so it has to stand beside the Err or ApiErr
// call it belongs to.
#define MEDIASTORE() ErrStore("OsrVrMedia", __LINE__)

namespace {

DevClassRegistration<COsrVR> osrVRRegistration;

constexpr long kBufferSize = 0x8000;
// The position is the kind number: the n-th id fills grammars[n], and the DoPlayAndRecog methods
// pass the same numbers to StartKind. Reordering one side alone would recognise with the wrong
// grammar.
constexpr REGID kGrammarIds[COsrVR::kKindCount] = {
    REGID_OsrYesNoGrammar, REGID_OsrDigitGrammar,    REGID_OsrDigitsGrammar,   REGID_OsrIntGrammar,
    REGID_OsrDateGrammar,  REGID_OsrTimeGrammar,     REGID_OsrPhonenumGrammar, REGID_OsrAlphaGrammar,
    REGID_OsrAlphanumGrammar, REGID_OsrMoneyGrammar,
};
// Kinds whose hypotheses are cut to the caller's lengths.
constexpr bool kFiltered[COsrVR::kGrammarKind + 1] = {false, false, true,  false, false, false,
                                                      false, true,  true,  false, false};

// The statuses that finish a recognition. OnRecognitionEvent handles speech detection before it
// asks this, and reports whatever else is left as unexpected.
bool Ends(int status) {
  return status == SWIrec_STATUS_SUCCESS || status == SWIrec_STATUS_NO_MATCH || status == SWIrec_STATUS_MAX_CPU_TIME ||
         status == SWIrec_STATUS_STOPPED;
}

}  // namespace

bool COsrVREvent::Describe(char* text, int size, int* needed) const {
  char line[128];
  const int n = std::snprintf(line, sizeof line, "Event SPVR[%d] %d %s", TechIndex, Status, "Unknown event");
  // Without a buffer the answer is the fixed upper bound of line, not the exact length. With one,
  // the count starts from the real text: TechIndex 3 and Status 0 give 29 characters, so 30 with
  // the terminator.
  if (size <= 0 || !text) return *needed = 128, true;
  *needed = n + 1;
  OvCopyString(line, text, size, needed);
  return true;
}

bool COsrVREvent::CopyFrom(const COsrVREvent& other) {
  Reserved1 = other.Reserved1;
  Reserved2 = other.Reserved2;
  Status = other.Status;
  TechIndex = other.TechIndex;
  return true;
}

bool COsrVR::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  // Built on the first call and shared by all devices of the class, so the caller must not delete
  // it.
  static TRouterInfoFactory<CRouterInfo> shared;
  *factory = &shared;
  return true;
}

COsrVR::COsrVR() { ResetMembers(); }

COsrVR::~COsrVR() { Release(); }

// Clears the pointers without deleting what they point to, so nothing may be held when it runs.
// The constructor and DoAvailable use it.
void COsrVR::ResetMembers() {
  std::memset(grammars, 0, sizeof grammars);
  audioFormat[0] = wordSpottingMode[0] = paramName[0] = partnerName[0] = termDigits[0] = '\0';
  wordSpotting = promptPlaying = uioSaved = streaming = false;
  defaultWeight = parallelWeight = wordSpotWeight = 0;
  minLen = maxLen = -1;
  // -1 means that no voice channel is attached; Detach and StopStreaming return at once on it.
  dxHandle = -1;
  channel = nullptr;
  parser = nullptr;
  handler = nullptr;
}

// A second call returns at once because channel is already set. Since channel is set last and
// Release does nothing without it, each failing step here has to undo the earlier ones itself.
bool COsrVR::Initialise() {
  if (channel) return true;
  if (!COsrVrSpeechChanMgr::Get()) return false;
  int needed = 0;
  for (int k = 0; k < kKindCount; ++k)
    if (!GetTechStr(kGrammarIds[k], grammars[k], kGrammarSize, &needed)) return false;
  if (!GetTechStr(REGID_OsrAudioFormat, audioFormat, sizeof audioFormat, &needed) ||
      !GetTechStr(REGID_OsrWordSpottingMode, wordSpottingMode, sizeof wordSpottingMode, &needed) ||
      !GetTechInt(REGID_OsrDefaultGrammarWeight, &defaultWeight) ||
      !GetTechInt(REGID_OsrParallelGrammarWeight, &parallelWeight) ||
      !GetTechInt(REGID_OsrWordSpotGrammarWeight, &wordSpotWeight))
    return false;
  // Attach can fail after it has obtained the handle, so Detach runs even then; if there is no
  // handle yet, it does nothing.
  if (!Attach()) return Detach(), false;
  deviceFormat = new (std::nothrow) CDataFormat(CODING_Mulaw, 8000, 8, 1);
  if (!deviceFormat) return Detach(), MEDIASTORE(), Err(8, "Unable to create CDataFormat");
  // Undoes the media steps in reverse order. The stream may still be null, when opening it was
  // what failed. It returns false so that a failing step can return its result directly.
  auto dropMedia = [this] {
    if (bufferStream) CStreamMgr::Close(bufferStream);
    bufferStream = nullptr;
    delete deviceFormat;
    deviceFormat = nullptr;
    Detach();
    return false;
  };
  if (!CStreamMgr::OpenBufferedStream(&bufferStream, *deviceFormat, false) || !bufferStream->SetBufferSize(kBufferSize))
    return dropMedia();
  // The handler comes first because the parser is created with a pointer to it. For the same
  // reason the parser is deleted before the handler, here and in Release.
  handler = new COsrContentHandler;
  parser = CSAXParser::Create(handler);
  if (!parser) {
    delete handler;
    handler = nullptr;
    return dropMedia();
  }
  channel = COsrVrSpeechChan::Create(this, audioFormat);
  if (!channel) {
    delete parser;
    delete handler;
    parser = nullptr;
    handler = nullptr;
    return dropMedia();
  }
  // LoadGrammars has no result, so a grammar that does not load does not make the opening fail.
  LoadGrammars();
  return true;
}

// Alpha and AlphaNum share one grammar by default: each URI is loaded once.
void COsrVR::LoadGrammars() {
  // Covers the ten built-in kinds. The caller's grammar and the word-spotting entry are filled
  // later and are not loaded here.
  for (int k = 0; k < kKindCount; ++k) {
    bool loaded = false;
    // Looks for the same text in the entries before k. If entry 8 equals entry 7, the search for k
    // = 8 stops at j = 7 and nothing is loaded a second time.
    for (int j = 0; j < k && !loaded; ++j) loaded = std::strcmp(grammars[j], grammars[k]) == 0;
    if (!loaded) channel->LoadGrammar(grammars[k]);
  }
}

// The order matters. Prompt and stream are stopped while the channel and the voice handle still
// exist, as StopStreaming needs both. Detach then removes the handle from the lookup
// StreamCallback uses, and after that the speech channel is deleted. A repeated call finds no
// channel and returns, so the destructor may follow DoClose.
void COsrVR::Release() {
  if (!channel) return;
  StopPrompt();
  StopStreaming();
  Detach();
  delete channel;
  channel = nullptr;
  delete parser;
  parser = nullptr;
  delete handler;
  handler = nullptr;
  if (bufferStream) CStreamMgr::Close(bufferStream);
  bufferStream = nullptr;
  delete deviceFormat;
  deviceFormat = nullptr;
}

bool COsrVR::DoOpen() { return Initialise() && SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }

bool COsrVR::DoClose() {
  Release();
  return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__);
}

bool COsrVR::DoReset() {
  // With no recognition under way there is no ending status to wait for, so Idle is set directly.
  // Otherwise the prompt and the stream are stopped here, and OnRecognitionEvent sets Idle when
  // the ending status arrives.
  if (!channel || GetState() != DEVSTATE_Recognizing) return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  StopPrompt();
  StopStreaming();
  return true;
}

// Leaves the state alone: the change to Idle comes with the recogniser's ending status.
bool COsrVR::DoAbort() {
  StopPrompt();
  StopStreaming();
  return true;
}

bool COsrVR::DoAvailable() {
  ResetMembers();
  return Initialise() && SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool COsrVR::DoUnavailable() {
  Release();
  return SetState(DEVSTATE_Unavailable, true, __FILE__, __LINE__);
}

bool COsrVR::DoListen(TECHTYPE tech, int index) {
  return VRSTORE(), Err(5, "COsrVR::DoListen(%s, %d) is not supported", StripPrefix(TechTypeToStr(tech)), index);
}

bool COsrVR::DoUnlisten() { return VRSTORE(), Err(6, "COsrVR::DoUnlisten() is not supported"); }

bool COsrVR::OnTechMsg(int n, WPARAM, LPARAM) {
  // The message reports the low byte alone: 0x1234 appears as 52, which is 0x34.
  return VRSTORE(), Err(3, "Unexpected TechMsg Type=%d\n", n & 0xFF);
}

bool COsrVR::ReportDigit() { return VRSTORE(), Err(4, "COsrVR::ReportDigit() is not supported"); }

// ---- recognitions ----

bool COsrVR::StartKind(int k, const char* digits, int least, int most) {
  // Compared as unsigned, -1 is the largest value and so means no upper limit: (1, -1) and (-1,
  // -1) pass, while (3, 2) gives error 21.
  if (static_cast<unsigned>(most) < static_cast<unsigned>(least))
    return VRSTORE(), Err(21, "Maximum digits (%d) is less than minimum (%d)", most, least);
  if (!channel) return false;
  // With word spotting on, the endpointer and the recogniser must both be in the configured mode
  // before the audio starts.
  if (wordSpotting && (!channel->SetEpParam("swiep_mode", wordSpottingMode) ||
                       !channel->SetRecParam("swirec_barge_in_mode", wordSpottingMode)))
    return false;
  // Kept for the completion: OnRecognitionEvent needs the kind to find the grammar to deactivate,
  // and the lengths to filter the hypotheses.
  kind = k;
  minLen = least;
  maxLen = most;
  int needed = 0;
  // A null digit string becomes an empty one, which means that no digit ends the recognition.
  OvCopyString(digits ? digits : "", termDigits, sizeof termDigits, &needed);
  // Drops the last result, so that its hypotheses cannot be taken for those of the recognition now
  // starting.
  handler->Empty();
  // Undoes a half-made start. The engine's modes go back to begin_only if word spotting had
  // changed them, and the stream is stopped if it was already running. The parameter hides the
  // member of the same name.
  auto failed = [this](bool streaming) {
    if (wordSpotting) {
      channel->SetEpParam("swiep_mode", "begin_only");
      channel->SetRecParam("swirec_barge_in_mode", "begin_only");
    }
    if (streaming) StopStreaming();
    return false;
  };
  // The stream starts before the prompt so that the caller can already be heard when the prompt
  // begins.
  if (!StartStreaming()) return failed(false);
  if (!PlayPrompt()) return failed(true);
  return true;
}

bool COsrVR::DoPlayAndRecogGrammar(const char* grammar, const char* digits) {
  if (TooLong(grammar, kGrammarSize, 12)) return false;
  int needed = 0;
  OvCopyString(grammar ? grammar : "", grammars[kGrammarKind], kGrammarSize, &needed);
  return StartKind(kGrammarKind, digits, -1, -1);
}

bool COsrVR::TooLong(const char* value, int limit, int code) {
  if (value && static_cast<int>(std::strlen(value)) >= limit) return VRSTORE(), Err(code, "String too long");
  return false;
}

bool COsrVR::DoPlayAndRecogUser(const char*, const char*) {
  return VRSTORE(), Err(11, "COsrVR::DoPlayAndRecogUser() is not supported");
}

bool COsrVR::DoRecogForm(const char*) { return VRSTORE(), Err(13, "COsrVR::DoRecogForm() is not supported"); }

// Tells by the dynamic type where an event comes from: the recognition thread or the voice
// channel.
bool COsrVR::DoEventNotify(const CEvent& event) {
  if (const auto* e = dynamic_cast<const COsrVREvent*>(&event)) return OnRecognitionEvent(*e);
  if (dynamic_cast<const CSrlEvent*>(&event)) return OnVoiceEvent(event);
  return VRSTORE(), Err(1, "Unknown event type");
}

bool COsrVR::OnRecognitionEvent(const COsrVREvent& event) {
  if (event.Status == SWIrec_STATUS_SPEECH_DETECTED) {
    // Barge-in: the caller's speech cuts the prompt. With word spotting on, speech alone does not
    // stop it and the prompt plays on.
    if (!wordSpotting) StopPrompt();
    return true;
  }
  if (!Ends(event.Status)) return VRSTORE(), Err(2, "Unexpected event %s", SwiRecStatusName(event.Status));
  // The event was posted, so the device may have been released before it is handled.
  if (!channel) return false;
  // Names the same entry that StartStreaming activated, which is why kind must not change during a
  // recognition.
  channel->DeactivateGrammar(grammars[kind]);
  // The result is parsed and filtered before the state becomes Idle, so whoever reacts to that
  // change finds the hypotheses ready.
  parser->Parse(channel->XmlForParsing());
  // Applies to kinds 2, 7 and 8, the ones that take lengths from the caller.
  // DoPlayAndRecogDigits(4, 6, ...) hands 4 and 6 to the filter.
  if (kFiltered[kind]) handler->FilterLength(minLen, maxLen);
  // After a barge-in or a terminating digit these two may have nothing left to stop; their own
  // flags make that harmless.
  StopPrompt();
  StopStreaming();
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

// ---- sessions and word spotting ----

bool COsrVR::DoStartSession() {
  if (!channel || !channel->StartSession(GetTechIndex())) return false;
  // A new session brings a new recogniser: it needs the grammars again.
  LoadGrammars();
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool COsrVR::DoEndSession() {
  // Comes first, while the session in which the word-spotting grammar is active still exists. Its
  // result does not hold up the end of the session.
  DoDisableWordSpotting();
  if (!channel || !channel->EndSession()) return false;
  return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
}

bool COsrVR::DoDisableWordSpotting() {
  if (!wordSpotting) return true;
  // Cleared before the grammar is deactivated, so word spotting counts as off even if that call
  // fails.
  wordSpotting = false;
  return channel && channel->DeactivateGrammar(grammars[kWordSpotEntry]);
}

bool COsrVR::DoEnableWordSpotting(const char* words) {
  if (TooLong(words, kGrammarSize, 22)) return false;
  int needed = 0;
  OvCopyString(words ? words : "", grammars[kWordSpotEntry], kGrammarSize, &needed);
  if (!channel || !channel->ActivateGrammar(grammars[kWordSpotEntry], static_cast<unsigned>(wordSpotWeight))) return false;
  // Set after the activation has succeeded, so a failed call does not turn word spotting on.
  wordSpotting = true;
  return true;
}

// ---- results ----

bool COsrVR::DoGetHypoCount(int* count) {
  *count = handler ? handler->HypothesisCount() : 0;
  return true;
}

// Hypotheses count from 1: with three of them 1 to 3 pass, while 0 and 4 give error 19. Without a
// handler the count is 0 and no index passes, so callers may use handler once this has returned
// true.
bool COsrVR::CheckHypoIndex(int hypo) {
  int count = 0;
  if (!DoGetHypoCount(&count)) return false;
  if (hypo >= 1 && hypo <= count) return true;
  return VRSTORE(), Err(19, "Hypothesis index out of range");
}

bool COsrVR::DoGetHypoScore(int hypo, int* score) {
  return CheckHypoIndex(hypo) && handler->Score(hypo, score);
}

bool COsrVR::DoGetHypoStr(int hypo, char* buffer, int size, int* length) {
  return CheckHypoIndex(hypo) && handler->Text(hypo, buffer, size, length);
}

// The word and field questions fail without writing to their output parameters.
bool COsrVR::DoGetWordCount(int, int*) { return VRSTORE(), Err(14, "COsrVR::DoGetWordCount is not supported"); }
bool COsrVR::DoGetWordId(int, int, int*) { return VRSTORE(), Err(15, "COsrVR::DoGetWordId is not supported"); }
bool COsrVR::DoGetWordStr(int, int, char*, int, int*) {
  return VRSTORE(), Err(16, "COsrVR::DoGetWordStr is not supported");
}
bool COsrVR::DoGetWordScore(int, int, int*) { return VRSTORE(), Err(17, "COsrVR::DoGetWordScore is not supported"); }
bool COsrVR::DoGetFieldValue(const char*, char*, int, int*) {
  return VRSTORE(), Err(18, "COsrVR::DoGetFieldValue is not supported");
}

// The macros are this source's own; others in its compiler run define theirs.
#undef VRSTORE
