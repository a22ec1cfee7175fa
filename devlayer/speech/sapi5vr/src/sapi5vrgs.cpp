// CSapi5VR's recognition kinds, grammar files and tunings, results, and the
// parameters it handles itself.
#include <cctype>
#include <cstring>

#include "com/classreg.h"
#include "platform/text.h"
#include "sapi5vr.h"
#include "sapi5vrinputstream.h"
#include "velim/enum_names.h"
#include "velim/ovglobal.h"
#include "velim/stream.h"

// Sets up each recognition and turns the engine's answer into what the application reads.
// ReadTechProfile must run first, as it supplies the grammar paths, timings, duplex mode and audio
// format. StartKind then records the kind and its length limits, and StoreResult uses them later
// to shape the text. The result getters work only from the stored text and score, and the
// parameter methods cover the few settings this device handles itself.
#define VRSTORE() ErrStore("Sapi5VR", __LINE__)
#define GSSTORE() ErrStore("Sapi5VRGS", __LINE__)

namespace {

constexpr int kGrammarKind = 10;
// Kinds whose words join into one string (digits, phone number, letters).
constexpr bool kJoinsWords[CSapi5VR::kKindCount] = {false, false, true, false, false, false,
                                                     true,  true,  true, false, false};
// The position in this table is the kind number, so the order must follow the StartKind calls in
// the class.
constexpr REGID kGrammarIds[] = {
    REGID_Sapi5VRYesNoResource,   REGID_Sapi5VRDigitResource,    REGID_Sapi5VRDigitsResource,
    REGID_Sapi5VRIntResource,     REGID_Sapi5VRDateResource,     REGID_Sapi5VRTimeResource,
    REGID_Sapi5VRPhonenumResource, REGID_Sapi5VRAlphaResource,   REGID_Sapi5VRAlphanumResource,
    REGID_Sapi5VRMoneyResource,
};

struct ConfidenceScore {
  int confidence;
  int score;
};
// Maps the engine's three confidence levels to fixed scores; a level not listed here scores 0.
constexpr ConfidenceScore kScores[] = {{SP_LOW_CONFIDENCE, 20}, {SP_NORMAL_CONFIDENCE, 50}, {SP_HIGH_CONFIDENCE, 80}};

}  // namespace

bool CSapi5VR::ReadTechProfile() {
  int needed = 0;
  // Loads the ten fixed kinds. The eleventh slot is left alone because its path arrives with each
  // grammar request.
  for (int k = 0; k < 10; ++k)
    if (!GetTechStr(kGrammarIds[k], grammarFiles[k], kPathSize, &needed)) return false;
  int silence = 0;
  if (!GetTechInt(REGID_Sapi5VRPostPromptSilenceMs, &silence) || !GetTechInt(REGID_Sapi5VRResponseSpeed, &responseSpeed) ||
      !GetTechInt(REGID_Sapi5VRComplexResponseSpeed, &complexResponseSpeed))
    return false;
  // Zero or a negative setting keeps the default of 5000 ms.
  if (silence > 0) postPromptSilenceMs = silence;
  char duplex[kPathSize] = {};
  if (!GetDevStr(REGID_Sapi5VRDuplex, duplex, sizeof duplex, &needed)) return false;
  // Only "Half", in upper or lower case, selects half duplex; any other text, or none, means full
  // duplex.
  halfDuplex = strcasecmp(duplex, "Half") == 0;
  int coding = 0, rate = 0, bits = 0, channels = 0;
  if (!GetDevInt(REGID_AudioFormatCoding, &coding) || !GetDevInt(REGID_AudioFormatSamplesPerSecond, &rate) ||
      !GetDevInt(REGID_AudioFormatBitsPerSample, &bits) || !GetDevInt(REGID_AudioFormatChannelCount, &channels))
    return false;
  // Each zero falls back on its own, so a profile with only the rate set to 8000 still gets
  // mu-law, 8 bits and one channel.
  return audioFormat->Set(coding ? static_cast<CODING>(coding) : CODING_Mulaw, rate ? rate : 8000, bits ? bits : 8,
                          channels ? channels : 1);
}

bool CSapi5VR::StartKind(int k, int least, int most, const char* digits) {
  // Removes audio left from the previous run, which the recogniser would otherwise hear as the
  // start of this answer.
  if (!recordStream->ClearBuffer()) return false;
  kind = k;
  minLength = least;
  maxLength = most;
  // Must be true before audio starts, or ReadAudio would return at once with nothing.
  inputRunning = true;
  return StartRecognition(digits);
}

bool CSapi5VR::DoPlayAndRecogGrammar(const char* path, const char* digits) {
  int needed = 0;
  OvCopyString(path ? path : "", grammarFiles[kGrammarKind], kPathSize, &needed);
  // The needed length shows whether the copy was cut, so a shortened path is refused and never
  // used as a grammar.
  if (needed > kPathSize)
    return VRSTORE(), Err(99, "Path to grammar is too long.  %d characters is the maximum.", kPathSize);
  return StartKind(kGrammarKind, 1, -1, digits);
}

bool CSapi5VR::StoreResult(ISpRecoResult* phrase) {
  SPPHRASE* p = nullptr;
  if (!phrase || FAILED(phrase->GetPhrase(&p))) return VRSTORE(), Err(17, "Unable to get phrase");
  if (!p) return VRSTORE(), Err(18, "NULL Phrase pointer");
  char16_t* text = nullptr;
  if (FAILED(phrase->GetText(0, SP_GETWHOLEPHRASE, TRUE, &text, nullptr)))
    return CoTaskMemFree(p), VRSTORE(), Err(19, "Unable to get phrase text");
  // The phrase and the text come from the engine as task memory that this method must free, so
  // each exit after GetPhrase succeeds releases the phrase.
  if (!text) return CoTaskMemFree(p), VRSTORE(), Err(20, "NULL PhraseText pointer");
  bool joins = false;
  // An unknown kind is logged but does not lose the result; its words are simply kept apart.
  if (kind < 0 || kind >= kKindCount) VRSTORE(), Err(21, "Unknown recognition type %d", kind);
  else joins = kJoinsWords[kind];
  std::string r = plat::U16ToUtf8(text);
  // Spoken digits come as separate words, so "1 2 3" becomes "123" before the length limits are
  // checked.
  if (joins) std::erase_if(r, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
  // A text beyond the result buffer keeps its beginning.
  if (r.size() >= sizeof result) r.resize(sizeof result - 1);
  const long length = static_cast<long>(r.size());
  // With limits 4 and 6, "123" is cleared and so counts as no hypothesis, while "1234567" is cut
  // to "123456".
  if (minLength > 0 && length < minLength) r.clear();
  else if (maxLength > 0 && length > maxLength) r.resize(static_cast<size_t>(maxLength));
  // Copies the terminator as well, which fits because the text was cut to 1023 bytes at most.
  std::memcpy(result, r.c_str(), r.size() + 1);
  CoTaskMemFree(text);
  score = 0;
  bool known = false;
  for (const ConfidenceScore& s : kScores)
    if (s.confidence == p->Rule.Confidence) score = s.score, known = true;
  // The text stays valid with a score of 0, and the method still succeeds.
  if (!known) VRSTORE(), Err(22, "Unknown confidence value %d", static_cast<int>(p->Rule.Confidence));
  CoTaskMemFree(p);
  return true;
}

// There is at most one hypothesis, and an empty text means none.
bool CSapi5VR::DoGetHypoCount(int* count) { return *count = result[0] ? 1 : 0, true; }

bool CSapi5VR::DoGetHypoScore(int, int* value) {
  if (!result[0]) return VRSTORE(), Err(88, "HypoIndex function argument is out of range");
  *value = score;
  return true;
}

bool CSapi5VR::DoGetHypoStr(int hypo, char* buffer, int size, int* length) {
  if (!result[0]) return VRSTORE(), Err(89, "HypoIndex function argument is out of range");
  // Hypotheses are numbered from 1, so 1 is the only index accepted.
  if (hypo != 1) return VRSTORE(), Err(90, "HypoIndex function argument is out of range");
  return OvCopyString(result, buffer, size, length);
}

// Results are kept as one string without word boundaries, so the word queries below fail with
// their own error codes.
bool CSapi5VR::DoGetWordCount(int, int*) { return VRSTORE(), Err(91, "Not supported"); }
bool CSapi5VR::DoGetWordId(int, int, int*) { return VRSTORE(), Err(92, "Not supported"); }
bool CSapi5VR::DoGetWordStr(int, int, char*, int, int*) { return VRSTORE(), Err(93, "Not supported"); }
bool CSapi5VR::DoGetWordScore(int, int, int*) { return VRSTORE(), Err(94, "Not supported"); }
bool CSapi5VR::DoGetFieldValue(const char*, char*, int, int*) {
  return VRSTORE(), Err(95, "CSapi5VR::DoGetFieldValue is not supported");
}

// ---- parameters ----

bool CSapi5VR::DoGetBool(REGID id, const int*, int count, bool* value) {
  if (id != REGID_RecordBeep) return GSSTORE(), Err(251, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(241, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  *value = recordBeep;
  return OperationComplete(true);
}

bool CSapi5VR::DoSetBool(REGID id, const int*, int count, bool value) {
  if (id != REGID_RecordBeep && id != REGID_Sapi5VRSaveAudio)
    return GSSTORE(), Err(250, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(240, "'Device RegId not supported' Bad nr. input params (%d)", count);
  // Comes before the flag is changed, so a failure here leaves the setting as it was.
  if (!ClearAbortFunction()) return false;
  (id == REGID_RecordBeep ? recordBeep : saveAudio) = value;
  return OperationComplete(true);
}

bool CSapi5VR::DoSetInt(REGID id, const int*, int count, int value) {
  if (id != REGID_Sapi5VRSetRecognizer) return GSSTORE(), Err(243, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(242, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  // Completion is reported only after the switch has succeeded; a failure goes straight back to
  // the caller.
  if (!SelectRecognizer(value)) return false;
  return OnOperationComplete(true);
}

bool CSapi5VR::SelectRecognizer(int n) {
  // Changing engines releases the recognition objects, which a running recognition would still be
  // using.
  if (GetState() != DEVSTATE_Idle)
    return GSSTORE(), Err(1, "Cannot set REGID_Sapi5VRSetRecognizer unless resource is idle.");
  ReleaseObjects();
  // The recogniser is used right after ReleaseObjects, so that method must leave both it and the
  // input stream alive.
  if (FAILED(recognizer->SetInput(inputStream, FALSE))) return GSSTORE(), Err(2, "Cannot set input");
  char id[256] = {};
  int needed = 0;
  // The number picks an entry in the profile's list of recognisers, and that entry's token id
  // names the engine.
  if (!GetTechSubStr(REGID_Sapi5VRRecognizers, n, REGID_Sapi5VRTokenID, id, sizeof id, &needed)) return false;
  const std::u16string wide = plat::Utf8ToU16(id);
  ISpObjectToken* token = nullptr;
  if (FAILED(SpGetTokenFromId(wide.c_str(), &token))) return GSSTORE(), Err(4, "Cannot find TokenID '%s'", id);
  if (!token) return GSSTORE(), Err(5, "Obtained NULL Token");
  const HRESULT hr = recognizer->SetRecognizer(token);
  // Released before the outcome is tested, so the reference is given up on success and failure
  // alike.
  token->Release();
  if (FAILED(hr)) return GSSTORE(), Err(6, "Cannot set recognizer");
  return true;
}

// The macros are this source's own; others in its compiler run define theirs.
#undef VRSTORE
#undef GSSTORE
