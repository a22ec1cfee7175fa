/*
 * Runs recognitions and parameter requests on one Nuance engine and turns the engine's
 * notifications into answers. A synchronous call draws an id, registers it in sync, sends the
 * request and blocks; the handler that sees the same id on the dispatch thread wakes it. A
 * recognition does not block: its request is acknowledged, the prompt is then played, and the
 * outcome is posted to the owner. In recogId and playId, zero means that nothing is running.
 */
#include "nu8vrspeechchan.h"

#include <cstring>

#include "nu8vr.h"
#include "nu8vrresult.h"
#include "velim/errors.h"

#define CHANSTORE() ErrStore("Nu8VrSpeechChan", __LINE__)

namespace {

constexpr const char* kTextResultFormat = "rec.TextResultFormat";
constexpr int kPromptReserve = 255;
constexpr int kAdapterNameSize = 32;

const char* ChanStatusText(NuanceStatus status) {
  const char* text = NuanceStatusMessage(status);
  return text ? text : "";
}

}  // namespace

// ---- the rendezvous ----

void CParameterSync::Expect(unsigned id) {
  std::lock_guard guard(lock);
  pendingId = id;
  signalled = false;
}

// Zeroing the id makes a second notification for the same request miss the handlers' comparison.
// The flag stays set until Wait consumes it, so an answer that comes before the caller starts
// waiting is not lost.
void CParameterSync::Answer(bool answer) {
  std::lock_guard guard(lock);
  ok = answer;
  pendingId = 0;
  signalled = true;
  answered.notify_all();
}

void CParameterSync::SetResult(bool answer) { Answer(answer); }

// The values are stored before Answer raises the flag, so the woken caller finds them complete.
void CParameterSync::SetValues(bool answer, int number, float real, const char* text) {
  intValue = number;
  floatValue = real;
  stringValue = text ? text : "";
  Answer(answer);
}

bool CParameterSync::Wait() {
  std::unique_lock guard(lock);
  // The predicate covers both an answer that is already there and a spurious wake-up.
  answered.wait(guard, [this] { return signalled; });
  signalled = false;
  return true;
}

bool CParameterSync::WaitResult() { return Wait() && ok; }

bool CParameterSync::WaitInt(int* out) {
  if (!Wait() || !ok) return false;
  *out = intValue;
  return true;
}

bool CParameterSync::WaitFloat(float* out) {
  if (!Wait() || !ok) return false;
  *out = floatValue;
  return true;
}

bool CParameterSync::WaitString(char* buffer, int size, int* needed) {
  if (!Wait() || !ok) return false;
  const int length = static_cast<int>(stringValue.size());
  // The terminator counts towards the size: "abc" needs 4, so a size of 3 sets *needed to 4 and
  // leaves the buffer alone. *needed is written only in this case, so the caller should preset it.
  if (length + 1 > size) {
    *needed = length + 1;
    return false;
  }
  std::memcpy(buffer, stringValue.c_str(), length + 1);
  return true;
}

// ---- the channel ----

CNu8VrSpeechChan::CNu8VrSpeechChan(const ParamList& params, CNu8VrSpeechChanMgr& manager, NuanceStatus* status)
    : mgr(manager) {
  *status = NUANCE_OK;
  promptFile.reserve(kPromptReserve);
  config = BuildNuanceConfig(params);
  if (!config) {
    *status = NUANCE_ERROR;
    CHANSTORE(), Err_(1, "Failed to create NuanceConfig");
    return;
  }
  char device[kAdapterNameSize] = {};
  if (NuanceConfigGetStringParameter(config, "audio.Device", device, sizeof device) == NUANCE_OK) SetName(device);
  rcEngine = std::make_unique<RCEngine>(config, mgr.GetDispatcher(), this, status);
  if (*status != NUANCE_OK) {
    CHANSTORE(), Err_(2, "Failed to create RCEngine because %s", ChanStatusText(*status));
    // The engine was made from this configuration, so it is destroyed before the configuration is
    // freed. Nulling config keeps the destructor from freeing it again.
    rcEngine.reset();
    NuanceConfigFree(config);
    config = nullptr;
    return;
  }
  resultHandler = std::make_unique<CNu8VrResultHandler>();
  // The constructor still ends normally here, so the engine and configuration are left for the
  // destructor.
  if (!resultHandler->IsValid()) {
    *status = NUANCE_ERROR;
    CHANSTORE(), Err_(3, "Failed to allocate resultHandler");
    return;
  }
  resultFilter = std::make_unique<CNu8VrResultFilter>(*resultHandler);
}

// The engine goes first: no notification then reaches the results.
CNu8VrSpeechChan::~CNu8VrSpeechChan() {
  rcEngine.reset();
  // The filter holds a reference to the handler and therefore goes before it.
  resultFilter.reset();
  resultHandler.reset();
  if (config) NuanceConfigFree(config);
}

void CNu8VrSpeechChan::PostDone(bool result) {
  if (owner) owner->PostRecognitionDone(result);
}

// Returns as soon as the request is made; the outcome reaches the owner through PostDone. The
// prompt is only remembered here, and HandleAcknowledgment plays it once the engine has accepted
// the recognition.
bool CNu8VrSpeechChan::StartRecognition(const char* prompt, const char* grammar, int minCount, int maxCount) {
  resultFilter->Start(minCount, maxCount);
  promptFile = prompt ? prompt : "";
  // Stored before the request goes out, because the stop notifications are checked against it on
  // the dispatch thread.
  recogId = rcEngine->GetUniqueID();
  rcEngine->RecognizeUtterance(grammar, recogId);
  return true;
}

// The ids are not cleared here; the stop notifications that match them do that.
void CNu8VrSpeechChan::Abort() {
  if (playId) rcEngine->AbortPlayback(0);
  if (recogId) rcEngine->Abort(0);
}

// The request's id is expected before the request goes out; a request the
// client refuses outright is answered by no notification.
bool CNu8VrSpeechChan::Sent(NuanceStatus status) {
  if (status == NUANCE_OK) return true;
  // Withdraws the refused id. The false result then makes the callers skip their wait, which no
  // notification would end.
  sync.Expect(0);
  return false;
}

bool CNu8VrSpeechChan::ResetAudioChannel() {
  const unsigned id = rcEngine->GetUniqueID();
  sync.Expect(id);
  return Sent(rcEngine->ResetAudioChannel(id, NSessionId::GetNull())) && sync.WaitResult();
}

bool CNu8VrSpeechChan::SetIntParameter(const char* name, int value) {
  const unsigned id = rcEngine->GetUniqueID();
  sync.Expect(id);
  return Sent(rcEngine->SetParameter(name, value, id)) && sync.WaitResult();
}

bool CNu8VrSpeechChan::SetFloatParameter(const char* name, float value) {
  const unsigned id = rcEngine->GetUniqueID();
  sync.Expect(id);
  return Sent(rcEngine->SetParameter(name, static_cast<double>(value), id)) && sync.WaitResult();
}

bool CNu8VrSpeechChan::SetStringParameter(const char* name, const char* value) {
  // Only the text result format is checked beforehand, so a malformed one is refused before an id
  // is drawn or the engine is asked.
  if (std::strcmp(name, kTextResultFormat) == 0 && !CheckTextResultFormat(value)) return false;
  const unsigned id = rcEngine->GetUniqueID();
  sync.Expect(id);
  return Sent(rcEngine->SetParameter(name, value, id)) && sync.WaitResult();
}

// A getter answers true even when the engine reports a failure; the value
// is then left as it was.
bool CNu8VrSpeechChan::GetIntParameter(const char* name, int* value) {
  const unsigned id = rcEngine->GetUniqueID();
  sync.Expect(id);
  if (Sent(rcEngine->GetParameter(name, id))) sync.WaitInt(value);
  return true;
}

bool CNu8VrSpeechChan::GetFloatParameter(const char* name, float* value) {
  const unsigned id = rcEngine->GetUniqueID();
  sync.Expect(id);
  if (Sent(rcEngine->GetParameter(name, id))) sync.WaitFloat(value);
  return true;
}

bool CNu8VrSpeechChan::GetStringParameter(const char* name, char* buffer, int size, int* needed) {
  const unsigned id = rcEngine->GetUniqueID();
  sync.Expect(id);
  if (Sent(rcEngine->GetParameter(name, id))) sync.WaitString(buffer, size, needed);
  return true;
}

bool CNu8VrSpeechChan::CheckTextResultFormat(const char* format) {
  int position = 0;
  // The leading :: is needed because this method hides the global function of the same name.
  if (::CheckTextResultFormat(format, &position) == NUANCE_OK) return true;
  return CHANSTORE(), Err_(10, "Invalid text result format string. Check parameter %d", position);
}

// ---- notifications (dispatch thread) ----

void CNu8VrSpeechChan::HandleAcknowledgment(const Notification& n) {
  const NuanceStatus status = n.GetStatus();
  const int request = n.GetRequestType();
  if (status != NUANCE_OK) {
    CHANSTORE(), Err_(5, "HandleAcknowledgment : reqName=%s id=%u status=%s", n.GetRequestName(), n.GetID(),
                      ChanStatusText(status));
    switch (request) {
      case NR_PLAY_PROMPTS:
        PostDone(false);
        promptFile.clear();
        playId = 0;
        break;
      case NR_RECOGNIZE_UTTERANCE:
        PostDone(false);
        recogId = 0;
        break;
      case NR_SET_PARAMETER:
      case NR_GET_PARAMETER:
      case NR_SET_STRING_PARAMETER:
        // A refused parameter request gets its answer here; without it the blocked caller would go
        // on waiting. The id comparison keeps a late refusal from ending a newer request's wait.
        if (n.GetID() == sync.PendingId()) sync.SetResult(false);
        break;
      default: break;
    }
    return;
  }
  // Playback starts only after the recognition is acknowledged, so the engine has accepted it
  // before the prompt is heard. With an empty prompt, nothing is played.
  if (request == NR_RECOGNIZE_UTTERANCE && !promptFile.empty()) {
    playId = rcEngine->GetUniqueID();
    // The list of prompts ends with a null pointer.
    const char* prompts[] = {promptFile.c_str(), nullptr};
    rcEngine->PlayPrompts(prompts, playId);
  }
}

void CNu8VrSpeechChan::HandleType25(const Notification& n) {
  if (n.GetID() == sync.PendingId()) sync.SetResult(n.GetSuccess());
}

void CNu8VrSpeechChan::HandleType26(const Notification& n) {
  // A stop for another playback is only reported, so the current prompt and its id survive it.
  if (n.GetID() != playId) {
    CHANSTORE(), Err_(9, "not waiting for playback ID %u", n.GetID());
    return;
  }
  promptFile.clear();
  playId = 0;
}

void CNu8VrSpeechChan::HandleRecordingStopped(const Notification& n) {
  if (n.GetID() != recogId) CHANSTORE(), Err_(7, "not waiting for recognition ID %u", n.GetID());
  if (n.GetStatus() != NUANCE_OK)
    CHANSTORE(), Err_(11, "HandleRecordingStopped : id=%u status=%s", n.GetID(), ChanStatusText(n.GetStatus()));
  if (n.GetSuccess()) {
    PostDone(true);
    recogId = 0;
  }
}

void CNu8VrSpeechChan::HandleType28(const Notification& n) { resultHandler->CopyResult(n.GetRecResult()); }

void CNu8VrSpeechChan::HandleRecognitionStopped(const Notification& n) {
  if (n.GetID() != recogId) {
    CHANSTORE(), Err_(8, "not waiting for recognition ID %u", n.GetID());
    return;
  }
  // A failed recognition posts false without copying a result, so the handler keeps what it held
  // before.
  if (n.GetStatus() != NUANCE_OK) {
    CHANSTORE(), Err_(12, "HandleRecognitionStopped : id=%u status=%s", n.GetID(), ChanStatusText(n.GetStatus()));
    PostDone(false);
    recogId = 0;
    return;
  }
  // Copied before the event is posted, because the owner reads the result once it learns that the
  // recognition has ended.
  resultHandler->CopyResult(n.GetRecResult());
  if (n.GetSuccess()) {
    PostDone(true);
    recogId = 0;
  }
}

void CNu8VrSpeechChan::HandleType31(const Notification& n) {
  if (n.GetID() == sync.PendingId()) sync.SetResult(n.GetStatus() == NUANCE_OK);
}

// Every form of the value is kept, so that a read of another type than the
// engine's still gets it; a value of an unknown type is answered as a failed
// read (the caller would otherwise wait for ever).
void CNu8VrSpeechChan::HandleType32(const Notification& n) {
  // A value for a request no longer pending is dropped, so it cannot be handed to the next getter.
  if (n.GetID() != sync.PendingId()) return;
  const char* type = n.GetValueTypeName();
  const bool known = std::strcmp(type, "Int") == 0 || std::strcmp(type, "Float") == 0 || std::strcmp(type, "String") == 0;
  sync.SetValues(known, n.GetIntValue(), static_cast<float>(n.GetFloatValue()), n.GetStringValue());
}

void CNu8VrSpeechChan::HandleType62(const Notification& n) {
  if (n.GetStatus() != NUANCE_OK)
    CHANSTORE(), Err_(88, "Nuance initialization failed with status=%s", ChanStatusText(n.GetStatus()));
  // The manager is told of failure as well as success, so that initialisation gets an answer
  // either way.
  mgr.OnInitializationCompleted(n.GetStatus() == NUANCE_OK);
}
