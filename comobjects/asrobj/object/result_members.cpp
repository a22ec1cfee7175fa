// The recogniser's sessions, forms and word spotting, and the members that
// read its results: hypotheses, their words and scores, and named fields.
#include "asr_object.h"

#include "platform/text.h"
#include "velim/vrdev.h"

#include <new>

namespace {

using Kind = CObjectFramework::MemberKind;

// The limit told to the recogniser for hypothesis and word texts. TextQuery allocates one byte
// more, 1025, to keep room for the end of the text. GetFieldValue takes its limit from the caller
// instead.
constexpr int kResultTextBytes = 1024;

std::string ResultAnsi(BSTR b) { return plat::U16ToAnsi(com::BstrView(b)); }

// Labels a number for the trace; GetFieldValue also uses it for its byte count.
TraceArg Index(const char* name, LONG value) { return {name, static_cast<long>(value)}; }

}  // namespace

// Common path of the commands that are followed by a wait for a state change. asyncChecked decides
// whether a pending asynchronous operation blocks the command: RecogForm passes true, the two
// session members false.
HRESULT CAsrObj::Command(const char* name, std::initializer_list<TraceArg> args, bool asyncChecked,
                         const std::function<bool(CVRDev&)>& call) {
  return Member(name, Kind::Method, [&] {
    Trace().Method(name, args);
    // The busy check runs only for an assigned object and only when asked for, so at most one of
    // the two checks reports an error.
    if (!CheckAssigned() || (asyncChecked && !CheckNotAsyncBusy())) return;
    CVRDev* recogniser = Recogniser();
    // A command that did not start must not be waited for, as the state change might never come.
    if (!recogniser || !call(*recogniser)) return;
    WaitStateChangeOrAsync();
    if (!Errors().Pending()) Trace().Result(name);
  });
}

// Common path of the members that read one number. The caller's *result is both input and output:
// it seeds the value, and it is written back only after the recogniser has answered. It must
// therefore point to a readable LONG.
HRESULT CAsrObj::Query(const char* name, std::initializer_list<TraceArg> args,
                       const std::function<bool(CVRDev&, long*)>& call, LONG* result) {
  return Member(name, Kind::Method, [&] {
    Trace().Method(name, args);
    if (!CheckAssigned()) return;
    CVRDev* recogniser = Recogniser();
    // Seeding from the caller means that a query which succeeds without setting the value hands
    // back what the caller passed in.
    long value = *result;
    if (!recogniser || !call(*recogniser, &value)) return;
    *result = static_cast<LONG>(value);
    Trace().Result(name, value);
  });
}

// Common path of the members that read a text. The result is cleared before Member runs, so every
// early exit leaves a null BSTR and not a stale pointer that the caller might free.
HRESULT CAsrObj::TextQuery(const char* name, std::initializer_list<TraceArg> args, int bytes,
                           const std::function<bool(CVRDev&, char*, int, int*)>& call, BSTR* result) {
  *result = nullptr;
  return Member(name, Kind::Method, [&] {
    Trace().Method(name, args);
    if (!CheckAssigned()) return;
    CVRDev* recogniser = Recogniser();
    std::string buffer;
    try {
      // The buffer is zero-filled and one byte longer than the size given to the recogniser, so a
      // text that fills all of its bytes still ends in a zero. Widening before adding 1 keeps a
      // count of 2147483647 from overflowing int.
      buffer.assign(static_cast<std::size_t>(bytes) + 1, '\0');
    } catch (const std::bad_alloc&) {
      // The size can come from the caller through GetFieldValue, so a failed allocation is turned
      // into an error of the object here.
      Errors().Set(Cse::OutOfMemory, "The system has run out of memory.");
      return;
    }
    int length = 0;
    if (!recogniser || !call(*recogniser, buffer.data(), bytes, &length)) return;
    // Reading stops at the first zero byte; the reported length plays no part in the result.
    const char* text = buffer.c_str();
    *result = com::BstrFromU16(plat::AnsiToU16(text));
    Trace().Result(name, text);
  });
}

// The query's return value says whether it worked, and the bool it fills says what the answer is.
// VARIANT_FALSE is also what remains when the query could not be made; only an answered query
// writes a result line.
HRESULT CAsrObj::Support(const char* name, bool (CVRDev::*query)(bool*), VARIANT_BOOL* result) {
  *result = VARIANT_FALSE;
  return Member(name, Kind::Method, [&] {
    Trace().Method(name);
    if (!CheckAssigned()) return;
    CVRDev* recogniser = Recogniser();
    bool supported = false;
    // The answer is mapped by hand below because VARIANT_TRUE is -1, while a plain bool would
    // convert to 1.
    if (!recogniser || !(recogniser->*query)(&supported)) return;
    *result = supported ? VARIANT_TRUE : VARIANT_FALSE;
    Trace().Result(name, supported);
  });
}

// ---- sessions, forms, word spotting ----

HRESULT CAsrObj::StartSession() {
  return Command("StartSession", {}, false, [](CVRDev& d) { return d.StartSession(); });
}

HRESULT CAsrObj::EndSession() {
  // With the busy check off, a session can be ended while an asynchronous operation is still
  // pending.
  return Command("EndSession", {}, false, [](CVRDev& d) { return d.EndSession(); });
}

HRESULT CAsrObj::RecogForm(BSTR szFormName) {
  std::string form = ResultAnsi(szFormName);
  return Command("RecogForm", {{"szFormName", form}}, true, [&](CVRDev& d) { return d.RecogForm(form.c_str()); });
}

HRESULT CAsrObj::EnableWordSpotting(BSTR szSpottingVocabName) {
  std::string vocabulary = ResultAnsi(szSpottingVocabName);
  // Does not go through Command, because switching word spotting is not followed by a wait for a
  // state change.
  return Member("EnableWordSpotting", Kind::Method, [&] {
    Trace().Method("EnableWordSpotting", {{"szSpottingVocabName", vocabulary}});
    // An unassigned object and a missing recogniser both end as null here, so one test below
    // covers them.
    CVRDev* recogniser = CheckAssigned() ? Recogniser() : nullptr;
    if (recogniser && recogniser->EnableWordSpotting(vocabulary.c_str())) Trace().Result("EnableWordSpotting");
  });
}

HRESULT CAsrObj::DisableWordSpotting() {
  return Member("DisableWordSpotting", Kind::Method, [&] {
    Trace().Method("DisableWordSpotting");
    CVRDev* recogniser = CheckAssigned() ? Recogniser() : nullptr;
    if (recogniser && recogniser->DisableWordSpotting()) Trace().Result("DisableWordSpotting");
  });
}

// ---- results ----

HRESULT CAsrObj::GetHypoCount(LONG* result) {
  // The recogniser fills an int while Query works with a long, so the value passes through n in
  // both directions. The score, count and ID members below do the same.
  return Query("GetHypoCount", {}, [](CVRDev& d, long* v) {
    int n = static_cast<int>(*v);
    bool ok = d.GetHypoCount(&n);
    *v = n;
    return ok;
  }, result);
}

HRESULT CAsrObj::GetHypoScore(LONG iHypoIndex, LONG* result) {
  return Query("GetHypoScore", {Index("iHypoIndex", iHypoIndex)}, [&](CVRDev& d, long* v) {
    int n = static_cast<int>(*v);
    bool ok = d.GetHypoScore(iHypoIndex, &n);
    *v = n;
    return ok;
  }, result);
}

HRESULT CAsrObj::GetWordCount(LONG iHypoIndex, LONG* result) {
  return Query("GetWordCount", {Index("iHypoIndex", iHypoIndex)}, [&](CVRDev& d, long* v) {
    int n = static_cast<int>(*v);
    bool ok = d.GetWordCount(iHypoIndex, &n);
    *v = n;
    return ok;
  }, result);
}

HRESULT CAsrObj::GetWordID(LONG iHypoIndex, LONG iWordIndex, LONG* result) {
  return Query("GetWordID", {Index("iHypoIndex", iHypoIndex), Index("iWordIndex", iWordIndex)},
               [&](CVRDev& d, long* v) {
                 int n = static_cast<int>(*v);
                 // The hypothesis comes first and the word within it second; both are integers, so
                 // swapping them would still compile.
                 bool ok = d.GetWordId(iHypoIndex, iWordIndex, &n);
                 *v = n;
                 return ok;
               },
               result);
}

HRESULT CAsrObj::GetWordScore(LONG iHypoIndex, LONG iWordIndex, LONG* result) {
  return Query("GetWordScore", {Index("iHypoIndex", iHypoIndex), Index("iWordIndex", iWordIndex)},
               [&](CVRDev& d, long* v) {
                 int n = static_cast<int>(*v);
                 bool ok = d.GetWordScore(iHypoIndex, iWordIndex, &n);
                 *v = n;
                 return ok;
               },
               result);
}

HRESULT CAsrObj::GetHypoStr(LONG iHypoIndex, BSTR* result) {
  return TextQuery("GetHypoStr", {Index("iHypoIndex", iHypoIndex)}, kResultTextBytes,
                   [&](CVRDev& d, char* b, int size, int* length) { return d.GetHypoStr(iHypoIndex, b, size, length); },
                   result);
}

HRESULT CAsrObj::GetWordStr(LONG iHypoIndex, LONG iWordIndex, BSTR* result) {
  return TextQuery("GetWordStr", {Index("iHypoIndex", iHypoIndex), Index("iWordIndex", iWordIndex)}, kResultTextBytes,
                   [&](CVRDev& d, char* b, int size, int* length) {
                     return d.GetWordStr(iHypoIndex, iWordIndex, b, size, length);
                   },
                   result);
}

// A byte count of 0 or less leaves no room for even the text's end: it is
// refused rather than handed to the recogniser.
HRESULT CAsrObj::GetFieldValue(BSTR szFieldName, LONG iBytes, BSTR* result) {
  std::string field = ResultAnsi(szFieldName);
  // This branch never reaches TextQuery, which otherwise clears the result, so it has to do that
  // itself.
  if (iBytes <= 0) {
    *result = nullptr;
    return Member("GetFieldValue", Kind::Method, [&] {
      Trace().Method("GetFieldValue", {{"szFieldName", field}, Index("iBytes", iBytes)});
      // An unassigned object is reported first, as in the other members; the byte count is blamed
      // only once that check passes.
      if (CheckAssigned()) Errors().Set(Cse::InvalidArg, "GetFieldValue: iBytes must be greater than 0.\n");
    });
  }
  // With iBytes of 10, the recogniser is told 10 and the buffer holds 11.
  return TextQuery("GetFieldValue", {{"szFieldName", field}, Index("iBytes", iBytes)}, static_cast<int>(iBytes),
                   [&](CVRDev& d, char* b, int size, int* length) { return d.GetFieldValue(field.c_str(), b, size, length); },
                   result);
}

HRESULT CAsrObj::IsDTMFSupported(VARIANT_BOOL* result) {
  return Support("IsDTMFSupported", &CVRDev::IsDTMFSupported, result);
}

HRESULT CAsrObj::IsWordScoreSupported(VARIANT_BOOL* result) {
  return Support("IsWordScoreSupported", &CVRDev::IsWordScoreSupported, result);
}
