// COsrVR's parameters by REGID: its grammars and weights, and direct access
// to the engine's parameters, grammars and results.
#include <cstdlib>
#include <cstring>

#include "osrresult.h"
#include "osrvr.h"
#include "osrvrspeechchan.h"
#include "velim/enum_names.h"
#include "velim/ovglobal.h"

// Answers settings and questions that arrive as a REGID and a value. Each of the four methods
// first refuses ids it does not know and calls with index parameters, then clears the abort
// function, does its work and reports completion if it succeeded. Grammar texts, weights and names
// are simply stored for later use by the recognition code, while engine parameters, activations
// and results go straight to the speech channel. Engine parameters take two calls: the name is
// stored first, and the next call uses it.
#define GSSTORE() ErrStore("OsrVrGS", __LINE__)

namespace {

// Both limits include the terminator and must match the sizes of the members that the texts are
// copied to.
constexpr int kTextLimit = 128;
constexpr int kModeLimit = 32;

// The grammar entry a REGID sets (0-9), or -1.
int GrammarEntry(REGID id) {
  // Relies on the ten ids being consecutive and in the order of the kinds: the first id plus 2
  // gives entry 2.
  return id >= REGID_OsrYesNoGrammar && id <= REGID_OsrMoneyGrammar ? id - REGID_OsrYesNoGrammar : -1;
}

// Returns a pointer to the chosen weight, so reading and writing share one mapping; null means
// that the id is not a weight.
int* Weight(REGID id, int* d, int* p, int* w) {
  switch (id) {
    case REGID_OsrDefaultGrammarWeight: return d;
    case REGID_OsrParallelGrammarWeight: return p;
    case REGID_OsrWordSpotGrammarWeight: return w;
    default: return nullptr;
  }
}

bool Copy(const char* text, char* buffer, int size, int* needed) {
  *needed = static_cast<int>(std::strlen(text)) + 1;
  // The needed size is already set when the buffer is too small, so the caller can try again.
  // "begin_only" needs 11 bytes; with 10 nothing is copied.
  if (size < *needed) return false;
  std::memcpy(buffer, text, static_cast<size_t>(*needed));
  return true;
}

}  // namespace

bool COsrVR::DoSetStr(REGID id, const int*, int count, const char* value) {
  const int entry = GrammarEntry(id);
  const bool known = entry >= 0 || id == REGID_OsrParam || id == REGID_OsrSetEpParam || id == REGID_OsrSetRecParam ||
                     id == REGID_OsrGrammarActivate || id == REGID_OsrGrammarDeactivate ||
                     id == REGID_OsrWordSpottingMode;
  if (!known) return GSSTORE(), Err(248, "'Device RegId not supported' %s", RegIdToStr(id));
  // These values have no index, so a call that brings one is refused.
  if (count != 0) return GSSTORE(), Err(238, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  const char* text = value ? value : "";
  const int length = static_cast<int>(std::strlen(text));
  const int limit = id == REGID_OsrWordSpottingMode ? kModeLimit : kTextLimit;
  // Checked before anything is stored, so a text that is too long is refused, not cut, and the old
  // value stays.
  if (length >= limit) {
    // The code tells which setting was too long: entries 0 to 9 give 1 to 10, and the others
    // follow from 11.
    const int code = entry >= 0                         ? entry + 1
                     : id == REGID_OsrParam             ? 11
                     : id == REGID_OsrSetEpParam        ? 12
                     : id == REGID_OsrSetRecParam       ? 13
                     : id == REGID_OsrGrammarActivate   ? 14
                     : id == REGID_OsrGrammarDeactivate ? 15
                                                        : 16;
    return GSSTORE(), Err(code, "String too long");
  }
  int needed = 0;
  bool ok = true;
  // Changes the stored text alone. LoadGrammars passes it to the engine at the next opening or
  // session start, and StartStreaming activates it by the same text.
  if (entry >= 0) OvCopyString(text, grammars[entry], kGrammarSize, &needed);
  else if (id == REGID_OsrParam) OvCopyString(text, paramName, sizeof paramName, &needed);
  else if (id == REGID_OsrWordSpottingMode) OvCopyString(text, wordSpottingMode, sizeof wordSpottingMode, &needed);
  else if (!channel) ok = false;
  else if (id == REGID_OsrSetEpParam) ok = channel->SetEpParam(paramName, text);
  else if (id == REGID_OsrSetRecParam) ok = channel->SetRecParam(paramName, text);
  else if (id == REGID_OsrGrammarActivate) ok = channel->ActivateGrammar(text, static_cast<unsigned>(parallelWeight));
  else ok = channel->DeactivateGrammar(text);
  // Completion is reported for a success; a failure returns false without it.
  return ok && OnOperationComplete(true);
}

bool COsrVR::DoGetStr(REGID id, const int*, int count, char* buffer, int size, int* needed) {
  const bool known = id == REGID_OsrGetXmlResult || id == REGID_OsrGetEpParam || id == REGID_OsrGetRecParam ||
                     id == REGID_OsrGetResultGrammar || id == REGID_OsrWordSpottingMode;
  if (!known) return GSSTORE(), Err(249, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(239, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  bool ok = false;
  switch (id) {
    // The engine questions need an open device; without a speech channel they fail and ask
    // nothing.
    case REGID_OsrGetXmlResult: ok = channel && channel->XmlForClient(buffer, size, needed); break;
    case REGID_OsrGetEpParam: ok = channel && channel->GetEpParam(paramName, buffer, size, needed); break;
    case REGID_OsrGetRecParam: ok = channel && channel->GetRecParam(paramName, buffer, size, needed); break;
    case REGID_OsrGetResultGrammar: {
      // The hypothesis number comes as text in paramName: "2" gives 2. Text that is not a number
      // gives 0, which CheckHypoIndex refuses because hypotheses start at 1.
      const int hypo = std::atoi(paramName);
      ok = CheckHypoIndex(hypo) && handler->Grammar(hypo, buffer, size, needed);
      break;
    }
    // Reached by the word-spotting mode alone, since known has shut out the other ids.
    default: ok = Copy(wordSpottingMode, buffer, size, needed); break;
  }
  return ok && OnOperationComplete(true);
}

bool COsrVR::DoSetInt(REGID id, const int*, int count, int value) {
  // The new weight is read when a grammar is next activated; one that is already active keeps the
  // weight it was given.
  int* weight = Weight(id, &defaultWeight, &parallelWeight, &wordSpotWeight);
  if (!weight) return GSSTORE(), Err(243, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(242, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  *weight = value;
  return OnOperationComplete(true);
}

bool COsrVR::DoGetInt(REGID id, const int*, int count, int* value) {
  // Uses the same mapping as DoSetInt, so the weights that can be set are the ones that can be
  // read.
  int* weight = Weight(id, &defaultWeight, &parallelWeight, &wordSpotWeight);
  if (!weight) return GSSTORE(), Err(245, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(244, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  *value = *weight;
  return OnOperationComplete(true);
}

// The macros are this source's own; others in its compiler run define theirs.
#undef GSSTORE
