// One recognition engine of the simulated client. Requests are taken at once
// and carried out in order on the engine's own worker; every answer is a
// notification queued for the engine's sink and delivered through the
// dispatcher the engine was given.
#pragma once
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model.h"
#include "provider_link.h"
#include "worker.h"

namespace rcsim {

// A notification as the engine sends it.
struct SimNotification : Notification {
  // An NT_ code. It decides which of the fields below are filled; the others keep their defaults.
  int type = 0;
  // Given by Send when the notification is queued; 0 until then.
  int number = 0;
  std::string name;
  // The id the caller passed with the request, by which an answer is matched to it; 0 for
  // InitializationCompleted.
  unsigned id = 0;
  NuanceStatus status = NUANCE_OK;
  // Not the same as a good status: a playback that was cut short has NUANCE_OK with success false.
  bool success = false;
  // Filled in acknowledgments only, together with requestName.
  int requestType = 0;
  std::string requestName;
  // Set for RecResult and RecognitionStopped, null in the other notifications.
  std::unique_ptr<RecResult> result;
  // Filled for ParameterValue only. stringValue holds the stored text whatever the type, and the
  // two numbers below are read from that text.
  std::string parameter, valueType, stringValue;
  int intValue = 0;
  double floatValue = 0;

  int GetType() const override { return type; }
  int GetNumber() const override { return number; }
  // The text getters return pointers into this object's own strings, good only while the
  // notification lives; Deliver destroys it once the sink has been called.
  const char* GetName() const override { return name.c_str(); }
  unsigned GetID() const override { return id; }
  NuanceStatus GetStatus() const override { return status; }
  bool GetSuccess() const override { return success; }
  int GetRequestType() const override { return requestType; }
  const char* GetRequestName() const override { return requestName.c_str(); }
  // The result stays the notification's property, so a sink that needs it after Process returns
  // must copy it.
  const RecResult* GetRecResult() const override { return result.get(); }
  const char* GetParameterName() const override { return parameter.c_str(); }
  const char* GetValueTypeName() const override { return valueType.c_str(); }
  int GetIntValue() const override { return intValue; }
  double GetFloatValue() const override { return floatValue; }
  const char* GetStringValue() const override { return stringValue.c_str(); }
};

// The requests return NUANCE_OK even when they are refused; the verdict is in the acknowledgment.
// The sink is called on the thread that runs the dispatcher, not on the worker or the player
// thread, so nothing reaches it until that dispatcher runs.
class SimEngine : public RCEngineInterface {
 public:
  // The dispatcher and the sink are borrowed and must outlive the engine, whose destructor still
  // calls the dispatcher.
  SimEngine(const NuanceConfig& config, DispatcherInterface* dispatcher, Notifiable* sink);
  // Aborts what is running and waits for the player thread. Notifications still queued when the
  // dispatcher entry is removed never reach the sink.
  ~SimEngine() override;

  // Stays true even when InitializationCompleted reported an error.
  bool IsConnected() override { return true; }
  // Counts from 1, which leaves 0 free to mean "none running" in m_recognition and m_playback.
  unsigned GetUniqueID() override { return ++m_nextId; }
  int GetAudioFormat() override { return 0; }  // mu-law, 8000 samples/s
  bool ProvidesTelephony() override { return false; }
  // The session is ignored, and no state of the engine changes; the request is just acknowledged
  // and answered.
  NuanceStatus ResetAudioChannel(unsigned id, const NSessionId& session) override;
  // Takes a list ended by a null pointer. A null list is refused with NUANCE_NULL_POINTER, a
  // missing file with NUANCE_NOT_FOUND, and a request made during another playback with
  // NUANCE_ERROR, which outranks the other two.
  NuanceStatus PlayPrompts(const char** prompts, unsigned id) override;
  // The id is ignored: whatever plays is stopped. There is no acknowledgment, only the
  // PlaybackStopped of the playback itself.
  NuanceStatus AbortPlayback(int id) override;
  // In the three recognition requests the grammar must be a non-empty name but has no part in the
  // result. They differ only in the request name of the acknowledgment; the request type is the
  // same for all three.
  NuanceStatus StartRecognizing(const char* grammar, unsigned id) override;
  NuanceStatus RecognizeUtterance(const char* grammar, unsigned id) override;
  NuanceStatus StopRecognizing(unsigned id) override;
  NuanceStatus RecognizeHotWord(const char* grammar, unsigned id) override;
  NuanceStatus Interpret(const char* text, const char* grammar, unsigned id) override;
  // Neither Abort sends an acknowledgment or looks at its id; an aborted recognition shows itself
  // by RecognitionStopped with NUANCE_ABORTED.
  NuanceStatus Abort(int id) override;
  NuanceStatus Abort(unsigned id, bool playbackToo) override;
  // The overload chosen fixes the stored type: Float, Int or String. The change waits its turn on
  // the worker, so a time-out set after a recognition was requested does not alter that
  // recognition.
  NuanceStatus SetParameter(const char* name, double value, unsigned id) override;
  NuanceStatus SetParameter(const char* name, int value, unsigned id) override;
  NuanceStatus SetParameter(const char* name, const char* value, unsigned id) override;
  // An unknown name gets an acknowledgment with NUANCE_NOT_FOUND and no ParameterValue.
  NuanceStatus GetParameter(const char* name, unsigned id) override;

  // Telephony, recording, recognition of audio files, databases, dynamic
  // grammars, enrollment, verification, buffering, profiles and behaviours:
  // the simulated client hears only the utterances the scenario gives; each
  // of these requests is acknowledged with NUANCE_NOT_SUPPORTED.
  NuanceStatus StartRecording(const char*, unsigned id) override { return Unsupported("StartRecording", id); }
  // These refusals are queued on the caller's thread, not through the worker, so they can overtake
  // the answers to earlier requests that still wait there.
  NuanceStatus RecordUtterance(const char*, unsigned id) override { return Unsupported("RecordUtterance", id); }
  NuanceStatus StopRecording(unsigned id) override { return Unsupported("StopRecording", id); }
  NuanceStatus RecognizeFile(const char*, const char*, unsigned id) override { return Unsupported("RecognizeFile", id); }
  NuanceStatus EndpointAndRecognizeFile(const char*, const char*, unsigned id) override {
    return Unsupported("EndpointAndRecognizeFile", id);
  }
  NuanceStatus PlaceCall(const char*, unsigned id) override { return Unsupported("PlaceCall", id); }
  NuanceStatus TransferCall(const char*, unsigned id) override { return Unsupported("TransferCall", id); }
  NuanceStatus AnswerCall(unsigned id) override { return Unsupported("AnswerCall", id); }
  NuanceStatus Hangup(unsigned id) override { return Unsupported("Hangup", id); }
  NuanceStatus OpenDatabase(const char*, unsigned id) override { return Unsupported("OpenDatabase", id); }
  NuanceStatus CloseDatabase(unsigned id) override { return Unsupported("CloseDatabase", id); }
  NuanceStatus QueryRecordExists(const char*, unsigned id) override { return Unsupported("QueryRecordExists", id); }
  NuanceStatus QueryRecordContents(const char*, unsigned id) override { return Unsupported("QueryRecordContents", id); }
  NuanceStatus CopyRecord(const char*, const char*, unsigned id) override { return Unsupported("CopyRecord", id); }
  NuanceStatus DeleteRecord(const char*, unsigned id) override { return Unsupported("DeleteRecord", id); }
  NuanceStatus OpenDynamicGrammarDatabase(const char*, unsigned id) override {
    return Unsupported("OpenDynamicGrammarDatabase", id);
  }
  NuanceStatus CloseDynamicGrammarDatabase(unsigned id) override {
    return Unsupported("CloseDynamicGrammarDatabase", id);
  }
  // The three overloads give the same request name, so the sink can tell their refusals apart only
  // by id.
  NuanceStatus NewDynamicGrammar(const char*, unsigned id) override { return Unsupported("NewDynamicGrammar", id); }
  NuanceStatus NewDynamicGrammar(const char*, const char*, unsigned id) override {
    return Unsupported("NewDynamicGrammar", id);
  }
  NuanceStatus NewDynamicGrammar(const char*, const char**, unsigned id) override {
    return Unsupported("NewDynamicGrammar", id);
  }
  NuanceStatus DeleteDynamicGrammar(const char*, unsigned id) override {
    return Unsupported("DeleteDynamicGrammar", id);
  }
  NuanceStatus CopyDynamicGrammar(const char*, const char*, unsigned id) override {
    return Unsupported("CopyDynamicGrammar", id);
  }
  NuanceStatus AddPhraseToDynamicGrammar(const char*, const char*, const char*, unsigned id) override {
    return Unsupported("AddPhraseToDynamicGrammar", id);
  }
  NuanceStatus AddPhraseListToDynamicGrammar(const char*, const char**, unsigned id) override {
    return Unsupported("AddPhraseListToDynamicGrammar", id);
  }
  NuanceStatus RemovePhraseFromDynamicGrammar(const char*, const char*, unsigned id) override {
    return Unsupported("RemovePhraseFromDynamicGrammar", id);
  }
  NuanceStatus ModifyEnrolledPhrase(const char*, const char*, const char*, unsigned id) override {
    return Unsupported("ModifyEnrolledPhrase", id);
  }
  NuanceStatus QueryDynamicGrammarExists(const char*, unsigned id) override {
    return Unsupported("QueryDynamicGrammarExists", id);
  }
  NuanceStatus QueryDynamicGrammarContents(const char*, unsigned id) override {
    return Unsupported("QueryDynamicGrammarContents", id);
  }
  NuanceStatus InsertDynamicGrammar(const char*, const char*, unsigned id) override {
    return Unsupported("InsertDynamicGrammar", id);
  }
  NuanceStatus EnrollNewPhrase(const char*, const char*, unsigned id) override {
    return Unsupported("EnrollNewPhrase", id);
  }
  NuanceStatus EnrollUtterance(unsigned id) override { return Unsupported("EnrollUtterance", id); }
  NuanceStatus EnrollCommitPhrase(unsigned id) override { return Unsupported("EnrollCommitPhrase", id); }
  NuanceStatus EnrollAbortPhrase(unsigned id) override { return Unsupported("EnrollAbortPhrase", id); }
  NuanceStatus OpenSVDatabase(const char*, unsigned id) override { return Unsupported("OpenSVDatabase", id); }
  NuanceStatus CloseSVDatabase(unsigned id) override { return Unsupported("CloseSVDatabase", id); }
  NuanceStatus QuerySVModelExists(const char*, unsigned id) override { return Unsupported("QuerySVModelExists", id); }
  NuanceStatus DeleteSVModel(const char*, unsigned id) override { return Unsupported("DeleteSVModel", id); }
  NuanceStatus StartSVTraining(const char*, unsigned id) override { return Unsupported("StartSVTraining", id); }
  NuanceStatus StopSVTraining(unsigned id) override { return Unsupported("StopSVTraining", id); }
  NuanceStatus AbortSVTraining(unsigned id) override { return Unsupported("AbortSVTraining", id); }
  // No verification state is kept, so pausing, resuming or stopping without a start gets the same
  // refusal as any other order.
  NuanceStatus StartVerification(const char*, unsigned id) override { return Unsupported("StartVerification", id); }
  NuanceStatus PauseVerification(unsigned id) override { return Unsupported("PauseVerification", id); }
  NuanceStatus ResumeVerification(unsigned id) override { return Unsupported("ResumeVerification", id); }
  NuanceStatus StopVerification(unsigned id) override { return Unsupported("StopVerification", id); }
  NuanceStatus IgnoreLastSVUtterance(unsigned id) override { return Unsupported("IgnoreLastSVUtterance", id); }
  NuanceStatus StartBufferingData(unsigned id) override { return Unsupported("StartBufferingData", id); }
  NuanceStatus PauseBufferingData(unsigned id) override { return Unsupported("PauseBufferingData", id); }
  NuanceStatus ResumeBufferingData(unsigned id) override { return Unsupported("ResumeBufferingData", id); }
  NuanceStatus RemoveLastBufferedUtterance(unsigned id) override {
    return Unsupported("RemoveLastBufferedUtterance", id);
  }
  NuanceStatus VerifyBufferedData(const char*, unsigned id) override { return Unsupported("VerifyBufferedData", id); }
  NuanceStatus SVTrainFromBufferedData(const char*, unsigned id) override {
    return Unsupported("SVTrainFromBufferedData", id);
  }
  NuanceStatus StopBufferingData(unsigned id) override { return Unsupported("StopBufferingData", id); }
  NuanceStatus LoadSubscriberProfile(const char*, unsigned id) override {
    return Unsupported("LoadSubscriberProfile", id);
  }
  NuanceStatus SaveSubscriberProfile(unsigned id) override { return Unsupported("SaveSubscriberProfile", id); }
  NuanceStatus RegisterBehavior(const char*, unsigned id) override { return Unsupported("RegisterBehavior", id); }
  NuanceStatus CancelBehavior(const char*, unsigned id) override { return Unsupported("CancelBehavior", id); }
  NuanceStatus NotifyEvent(const char*, unsigned id) override { return Unsupported("NotifyEvent", id); }

 private:
  NuanceStatus Unsupported(const char* request, unsigned id);
  // Queues a notification for the sink.
  void Send(std::unique_ptr<SimNotification> n);
  // Success follows from the status: true for NUANCE_OK alone.
  void Acknowledge(int requestType, const char* requestName, unsigned id, NuanceStatus status);
  void Answer(int type, const char* name, unsigned id, NuanceStatus status, bool success,
              std::unique_ptr<RecResult> result = nullptr);
  // Runs on the caller's thread and queues the acknowledgment before it posts the job, so the
  // acknowledgment comes ahead of the job's answers.
  NuanceStatus Recognize(const char* grammar, unsigned id, const char* requestName);
  // Runs on the worker and holds it until an utterance comes, the time-out ends or the recognition
  // is aborted; jobs posted meanwhile wait.
  void RunRecognition(unsigned id);
  // Ends a recognition with the result of an utterance.
  void Conclude(unsigned id, const speechsim::Utterance& utterance);
  // Runs on m_player and owns its list, as the caller's array may be gone by then.
  void Play(std::vector<std::string> prompts, unsigned id);
  // Gives otherwise when the parameter is missing or stored as String.
  double NumberParameter(const char* name, double otherwise);
  // The type is kept as a bare pointer until the job runs, so it must be a string literal, as
  // SetParameter passes.
  NuanceStatus SetValue(const char* name, const std::string& value, const char* type, unsigned id, int requestType);
  // Static because the dispatcher takes a plain function and a data pointer; self is the engine
  // passed to AddEntry.
  static void Deliver(int entry, void* self);

  DispatcherInterface* m_dispatcher;
  Notifiable* m_sink;
  // The "audio.Device" value, which names where utterances are taken from. Set only in the
  // constructor, so the worker reads it without the lock.
  std::string m_channel;
  std::map<std::string, std::pair<std::string, std::string>> m_parameters;  // name -> (type, value)
  std::atomic<unsigned> m_nextId{0};
  // Above 0 once the dispatcher has accepted the entry; only then does the destructor remove it.
  int m_entry = -1;
  // Fired by Send after queueing, which brings Deliver onto the dispatching thread.
  Triggerable m_trigger;

  std::mutex m_lock;  // the notifications and the parameters
  std::deque<std::unique_ptr<SimNotification>> m_outbox;
  int m_sent = 0;
  // The running recognition and playback, and whether each was aborted.
  std::atomic<unsigned> m_recognition{0}, m_playback{0};
  // Raised from other threads and watched by the running work; lowered only when the next
  // recognition or playback starts.
  std::atomic<bool> m_abortRecognition{false}, m_abortPlayback{false};
  // Stays joinable after its playback ends, until the next accepted PlayPrompts or the destructor
  // joins it.
  std::thread m_player;
  // The audio provider the configuration names; null without one.
  std::unique_ptr<ProviderLink> m_audio;
  // Carries out the requests in order; made last, ended first.
  std::unique_ptr<speechsim::Worker> m_worker;
};

}  // namespace rcsim
