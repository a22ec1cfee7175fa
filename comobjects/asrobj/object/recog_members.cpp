// The play-and-recognise family: the prompt file opened with the format of
// its sound file type, the recogniser's command for the kind of reply, and
// the start-and-wait of the base.
#include "asr_object.h"

#include "comobject/file_names.h"
#include "comobject/sound_file_formats.h"
#include "platform/text.h"
#include "velim/fileformatstrategy.h"
#include "velim/streammgr.h"
#include "velim/vrdev.h"

namespace {

using Kind = CObjectFramework::MemberKind;

// SOUNDFILE_TYPE_PlayAny, the default: read as Vox24K.
constexpr long kPlayAnyType = SOUNDFILE_TYPE_PlayAny;
// The swap to this type happens only inside the format lookup. The trace written by Recognise
// still shows the type as the caller gave it, or the default when it was left out.
constexpr long kPlayAnyAs = SOUNDFILE_TYPE_Vox24K;

// The result is a copy. Callers keep it in a local, because the command passes its c_str() on to
// the recogniser.
std::string RecogAnsi(BSTR b) { return plat::U16ToAnsi(com::BstrView(b)); }

TraceArg Count(const char* name, LONG value) { return {name, static_cast<long>(value)}; }

}  // namespace

// Null for a value that is no sound file type of the recogniser.
std::string CAsrObj::SoundFileTypeToFormat(long type) {
  // The default type is replaced before the lookup, so an omitted argument and an explicit Vox24K
  // end in the same format text.
  const char* format = SoundFileFixedFormat(type == kPlayAnyType ? kPlayAnyAs : type);
  if (format) return format;
  // The pending error is the sign of failure, not the empty string returned with it. Recognise
  // tests Errors().Pending() after the call for that reason.
  Errors().Set(Cse::InvalidArg, "Invalid Sound File Type.\n");
  return {};
}

// Returns an open stream that the caller must close with CStreamMgr::Close, or nullptr. A null
// name sets an error here; a failed open sets none here and shows only as nullptr.
CStream* CAsrObj::OpenPromptStream(BSTR fileName, const std::string& overrides) {
  // Only a request with alwaysOpen can bring a null name this far. For the others SysStringLen
  // gives 0 for null and Recognise skips the open. An empty but non-null name passes this test.
  if (!fileName) {
    Errors().Set(Cse::InvalidArg, "Internal error.  Attempting to access a NULL filename.\n");
    return nullptr;
  }
  CFFSStd strategy;
  // Without overrides the strategy stays as it was constructed.
  if (!overrides.empty()) strategy.SetOverridesFromStr(overrides.c_str());
  CStream* stream = nullptr;
  // The path is a temporary string that lives until the end of this full expression, so its
  // c_str() holds for the open but must not be kept for later use.
  if (!CStreamMgr::OpenFile(&stream, ObjectFilePath(fileName, false).c_str(), strategy, false)) return nullptr;
  return stream;
}

// An unknown sound file type ends the member before anything starts: a
// recognition running while the member reports failure would be lost.
HRESULT CAsrObj::Recognise(const RecogRequest& request, const RecogCall& call) {
  // The order is: read the optional arguments, trace the call, check the object, settle the
  // format, open the prompt, start the command, wait, close the prompt. Each early return leaves
  // before the stream is open, so no exit has to clean up.
  return Member(request.name, Kind::Method, [&] {
    long soundFileType = 0;
    // An omitted type becomes kPlayAnyType. An argument that is refused here or on the stop tones
    // ends the member before the call is traced.
    if (!CheckOptionalIntArg(request.soundFileType, kPlayAnyType, &soundFileType)) return;
    std::u16string stopTones;
    // A null stopTones pointer means that the member has no such parameter. The tones then stay
    // empty, and the recogniser receives "" rather than a null pointer.
    if (request.stopTones && !CheckOptionalStringArg(*request.stopTones, {}, &stopTones)) return;
    std::string tones = plat::U16ToAnsi(stopTones);
    // Arguments are traced in the order of the member's signature: file name, the member's own,
    // sound file type, stop tones. PlayAndRecogDigitsStopTones thus logs szFilename, iMinDigits,
    // iMaxDigits, SoundFileType, StopTones.
    std::vector<TraceArg> traced{{"szFilename", com::BstrToUtf8(request.fileName)}};
    traced.insert(traced.end(), request.own.begin(), request.own.end());
    traced.push_back({"SoundFileType", soundFileType});
    if (request.stopTones) traced.push_back({"StopTones", tones});
    Trace().Method(request.name, traced);
    // These checks follow the trace, so a call refused for being unassigned or busy still appears
    // in the log.
    if (!CheckAssigned() || !CheckNotAsyncBusy()) return;
    std::string overrides = SoundFileTypeToFormat(soundFileType);
    if (Errors().Pending()) return;
    CStream* prompt = nullptr;
    // A null or empty name means no prompt: the command gets a null stream and starts without one.
    // With alwaysOpen set the name goes to OpenPromptStream regardless, where null is an error.
    if (request.alwaysOpen || SysStringLen(request.fileName) > 0) {
      prompt = OpenPromptStream(request.fileName, overrides);
      if (!prompt) return;
    }
    // A null recogniser must not return at once, since the prompt may be open by now. The test is
    // folded into the next condition so that control still reaches the close.
    CVRDev* recogniser = Recogniser();
    // The wait is entered only if the command reports that it started; otherwise there may be no
    // state change to wait for.
    if (recogniser && call(*recogniser, prompt, tones.c_str())) WaitStateChangeOrAsync();
    if (prompt) CStreamMgr::Close(prompt);
    // The wait can end with an error pending, and then no result line is written.
    if (!Errors().Pending()) Trace().Result(request.name);
  });
}

// ---- the members: twelve kinds of reply, each with and without stop tones ----

HRESULT CAsrObj::PlayAndRecogAlpha(BSTR szFilename, LONG iMinDigits, LONG iMaxDigits, VARIANT SoundFileType) {
  // With nullptr for the stop tones, the lambda's t is an empty string. The same recogniser
  // command therefore serves this member and its StopTones twin.
  return Recognise({"PlayAndRecogAlpha", szFilename, {Count("iMinDigits", iMinDigits), Count("iMaxDigits", iMaxDigits)},
                    SoundFileType, nullptr, false},
                   [&](CVRDev& d, const CStream* p, const char* t) { return d.PlayAndRecogAlpha(p, iMinDigits, iMaxDigits, t); });
}

HRESULT CAsrObj::PlayAndRecogAlphaStopTones(BSTR szFilename, LONG iMinDigits, LONG iMaxDigits, VARIANT SoundFileType,
                                            VARIANT StopTones) {
  // The request holds only the address of StopTones, which is this call's own parameter, so the
  // request must not outlive the call.
  return Recognise({"PlayAndRecogAlphaStopTones", szFilename,
                    {Count("iMinDigits", iMinDigits), Count("iMaxDigits", iMaxDigits)}, SoundFileType, &StopTones, false},
                   [&](CVRDev& d, const CStream* p, const char* t) { return d.PlayAndRecogAlpha(p, iMinDigits, iMaxDigits, t); });
}

HRESULT CAsrObj::PlayAndRecogAlphaNum(BSTR szFilename, LONG iMinDigits, LONG iMaxDigits, VARIANT SoundFileType) {
  return Recognise({"PlayAndRecogAlphaNum", szFilename,
                    {Count("iMinDigits", iMinDigits), Count("iMaxDigits", iMaxDigits)}, SoundFileType, nullptr, false},
                   [&](CVRDev& d, const CStream* p, const char* t) {
                     return d.PlayAndRecogAlphaNum(p, iMinDigits, iMaxDigits, t);
                   });
}

HRESULT CAsrObj::PlayAndRecogAlphaNumStopTones(BSTR szFilename, LONG iMinDigits, LONG iMaxDigits, VARIANT SoundFileType,
                                               VARIANT StopTones) {
  return Recognise({"PlayAndRecogAlphaNumStopTones", szFilename,
                    {Count("iMinDigits", iMinDigits), Count("iMaxDigits", iMaxDigits)}, SoundFileType, &StopTones, false},
                   [&](CVRDev& d, const CStream* p, const char* t) {
                     return d.PlayAndRecogAlphaNum(p, iMinDigits, iMaxDigits, t);
                   });
}

HRESULT CAsrObj::PlayAndRecogDigits(BSTR szFilename, LONG iMinDigits, LONG iMaxDigits, VARIANT SoundFileType) {
  return Recognise({"PlayAndRecogDigits", szFilename,
                    {Count("iMinDigits", iMinDigits), Count("iMaxDigits", iMaxDigits)}, SoundFileType, nullptr, false},
                   [&](CVRDev& d, const CStream* p, const char* t) { return d.PlayAndRecogDigits(p, iMinDigits, iMaxDigits, t); });
}

HRESULT CAsrObj::PlayAndRecogDigitsStopTones(BSTR szFilename, LONG iMinDigits, LONG iMaxDigits, VARIANT SoundFileType,
                                             VARIANT StopTones) {
  return Recognise({"PlayAndRecogDigitsStopTones", szFilename,
                    {Count("iMinDigits", iMinDigits), Count("iMaxDigits", iMaxDigits)}, SoundFileType, &StopTones, false},
                   [&](CVRDev& d, const CStream* p, const char* t) { return d.PlayAndRecogDigits(p, iMinDigits, iMaxDigits, t); });
}

HRESULT CAsrObj::PlayAndRecogGrammar(BSTR szFilename, BSTR szGrammarName, VARIANT SoundFileType) {
  // Converted once, ahead of the request, so that the trace and the lambda use the same text. The
  // lambda captures it by reference, so it has to stay in scope until Recognise returns.
  std::string grammar = RecogAnsi(szGrammarName);
  return Recognise({"PlayAndRecogGrammar", szFilename, {{"szGrammarName", grammar}}, SoundFileType, nullptr, false},
                   [&](CVRDev& d, const CStream* p, const char* t) { return d.PlayAndRecogGrammar(p, grammar.c_str(), t); });
}

HRESULT CAsrObj::PlayAndRecogGrammarStopTones(BSTR szFilename, BSTR szGrammarName, VARIANT SoundFileType,
                                              VARIANT StopTones) {
  std::string grammar = RecogAnsi(szGrammarName);
  return Recognise({"PlayAndRecogGrammarStopTones", szFilename, {{"szGrammarName", grammar}}, SoundFileType, &StopTones,
                    false},
                   [&](CVRDev& d, const CStream* p, const char* t) { return d.PlayAndRecogGrammar(p, grammar.c_str(), t); });
}

HRESULT CAsrObj::PlayAndRecogUser(BSTR szFilename, BSTR szUserType, VARIANT SoundFileType) {
  std::string user = RecogAnsi(szUserType);
  // The final true is alwaysOpen: unlike the other kinds, an empty name here does not mean "no
  // prompt" but is passed on to be opened.
  return Recognise({"PlayAndRecogUser", szFilename, {{"szUserType", user}}, SoundFileType, nullptr, true},
                   [&](CVRDev& d, const CStream* p, const char* t) { return d.PlayAndRecogUser(p, user.c_str(), t); });
}

HRESULT CAsrObj::PlayAndRecogUserStopTones(BSTR szFilename, BSTR szUserType, VARIANT SoundFileType, VARIANT StopTones) {
  std::string user = RecogAnsi(szUserType);
  // alwaysOpen must match the member without stop tones, or an empty file name would act
  // differently in the two.
  return Recognise({"PlayAndRecogUserStopTones", szFilename, {{"szUserType", user}}, SoundFileType, &StopTones, true},
                   [&](CVRDev& d, const CStream* p, const char* t) { return d.PlayAndRecogUser(p, user.c_str(), t); });
}

// The kinds without arguments of their own.
#define QEL_ASR_PLAIN_RECOG(Kind)                                                                                   \
  HRESULT CAsrObj::PlayAndRecog##Kind(BSTR szFilename, VARIANT SoundFileType) {                                     \
    return Recognise({"PlayAndRecog" #Kind, szFilename, {}, SoundFileType, nullptr, false},                       \
                     [](CVRDev& d, const CStream* p, const char* t) { return d.PlayAndRecog##Kind(p, t); });      \
  }                                                                                                                 \
  HRESULT CAsrObj::PlayAndRecog##Kind##StopTones(BSTR szFilename, VARIANT SoundFileType, VARIANT StopTones) {       \
    return Recognise({"PlayAndRecog" #Kind "StopTones", szFilename, {}, SoundFileType, &StopTones, false},        \
                     [](CVRDev& d, const CStream* p, const char* t) { return d.PlayAndRecog##Kind(p, t); });      \
  }

// Each use defines two members; this one gives PlayAndRecogDate and PlayAndRecogDateStopTones,
// with the trace names built from the same token. Inside the macro Kind is the parameter and hides
// the alias of that name, so Kind::Method cannot be written there.
QEL_ASR_PLAIN_RECOG(Date)
QEL_ASR_PLAIN_RECOG(Digit)
QEL_ASR_PLAIN_RECOG(Int)
QEL_ASR_PLAIN_RECOG(Money)
QEL_ASR_PLAIN_RECOG(PhoneNumber)
QEL_ASR_PLAIN_RECOG(Time)
QEL_ASR_PLAIN_RECOG(YesNo)

#undef QEL_ASR_PLAIN_RECOG
