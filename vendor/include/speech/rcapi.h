// The Nuance recognition client library ("RCAPI.DLL"): recognition results
// and their natural-language interpretations, configurations, status texts,
// and the engine and dispatcher objects with the notifications they send.
// Our own declarations of the client's interface, with values the callers
// leave open chosen once here. One declaration per function, each on its own
// line, every parameter named: the wrapper generator reads the prototypes and
// the pure virtual methods of the two object interfaces.
//
// The library exports the C functions under their name followed by
// "PublicWrapper" ("RecResultNewPublicWrapper"), except the status text and
// the four object factories, which keep their own names.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

// Status of every function and notification: 0 success.
typedef int NuanceStatus;
constexpr NuanceStatus NUANCE_OK = 0;
constexpr NuanceStatus NUANCE_ERROR = 1;
constexpr NuanceStatus NUANCE_ARGUMENT_OUT_OF_RANGE = 3;
constexpr NuanceStatus NUANCE_NULL_POINTER = 4;
constexpr NuanceStatus NUANCE_NOT_FOUND = 7;
constexpr NuanceStatus NUANCE_WRONG_TYPE = 9;
constexpr NuanceStatus NUANCE_NO_SPEECH = 12;
constexpr NuanceStatus NUANCE_ABORTED = 13;
constexpr NuanceStatus NUANCE_NOT_SUPPORTED = 14;
constexpr NuanceStatus NUANCE_REJECTED = 16;
constexpr NuanceStatus NUANCE_INVALID_FORMAT = 17;
constexpr NuanceStatus NUANCE_BUFFER_TOO_SMALL = 21;
constexpr NuanceStatus NUANCE_NO_MORE_ITEMS = 35;

// Value types of the natural-language values.
constexpr int NL_INT_VALUE = 0;
constexpr int NL_STRING_VALUE = 1;
constexpr int NL_STRUCTURE_VALUE = 2;
constexpr int NL_LIST_VALUE = 3;
constexpr int NL_FLOAT_VALUE = 4;

// Match types of an interpretation.
constexpr int NL_NO_MATCH = 0;
constexpr int NL_FULL_MATCH = 1;
constexpr int NL_PARTIAL_MATCH = 2;

// Result types of RecResultGetType.
constexpr int REC_RESULT_RECOGNITION = 0;
constexpr int REC_RESULT_REJECTION = 1;
constexpr int REC_RESULT_NO_SPEECH = 2;

// Notification types the engine sends. Types 0 to 16 acknowledge a request;
// the request's type is then one of the NR_ values.
constexpr int NT_ACKNOWLEDGMENT = 0;
constexpr int NT_START_OF_SPEECH = 24;
constexpr int NT_AUDIO_CHANNEL_RESET = 25;
constexpr int NT_PLAYBACK_STOPPED = 26;
constexpr int NT_RECORDING_STOPPED = 27;
constexpr int NT_REC_RESULT = 28;
constexpr int NT_RECOGNITION_STOPPED = 29;
constexpr int NT_PARAMETER_SET = 31;
constexpr int NT_PARAMETER_VALUE = 32;
constexpr int NT_INITIALIZATION_COMPLETED = 62;

// Request types carried by acknowledgments.
constexpr int NR_PLAY_PROMPTS = 4;
constexpr int NR_RESET_AUDIO_CHANNEL = 9;
constexpr int NR_RECOGNIZE_UTTERANCE = 11;
constexpr int NR_ABORT = 12;
constexpr int NR_SET_PARAMETER = 15;
constexpr int NR_GET_PARAMETER = 16;
constexpr int NR_OTHER = 30;
constexpr int NR_SET_STRING_PARAMETER = 54;

struct NuanceConfig;
struct RecResult;
struct NLResult;
struct NLValue;

// A telephony session id; the empty id stands for "no session".
struct NSessionId {
  char text[64];
  static NSessionId GetNull() { return NSessionId{}; }
};

// One notification of an engine, handed to its sink. Of a parameter value the
// type name is "Int", "Float" or "String".
class Notification {
 public:
  virtual ~Notification() = default;
  virtual int GetType() const = 0;
  virtual int GetNumber() const = 0;  // the engine's running count of notifications
  virtual const char* GetName() const = 0;
  virtual unsigned GetID() const = 0;  // the request answered; 0 for none
  virtual NuanceStatus GetStatus() const = 0;
  virtual bool GetSuccess() const = 0;
  virtual int GetRequestType() const = 0;
  virtual const char* GetRequestName() const = 0;
  virtual const RecResult* GetRecResult() const = 0;
  virtual const char* GetParameterName() const = 0;
  virtual const char* GetValueTypeName() const = 0;
  virtual int GetIntValue() const = 0;
  virtual double GetFloatValue() const = 0;
  virtual const char* GetStringValue() const = 0;
};

// The sink an engine sends its notifications to; Process answers 0.
class Notifiable {
 public:
  virtual int Process(const Notification& notification) = 0;
  virtual ~Notifiable() = default;
};

// Something a dispatcher entry waits for. Trigger may be called from any
// thread; the dispatcher that holds the entry is woken and runs the entry's
// callback once per firing.
class Triggerable {
 public:
  void Trigger() {
    m_fired = true;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_wake) m_wake(m_wakeData);
  }
  // True once for each firing.
  bool Consume() { return m_fired.exchange(false); }
  bool Fired() const { return m_fired; }
  // The dispatcher's wake-up, set when the entry is added (null: detached).
  void Attach(void (*wake)(void*), void* data) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_wake = wake;
    m_wakeData = data;
  }

 private:
  std::atomic<bool> m_fired{false};
  std::mutex m_lock;
  void (*m_wake)(void*) = nullptr;
  void* m_wakeData = nullptr;
};

// Runs on the dispatching thread each time the entry's trigger fires.
typedef void (*DispatchCallback)(int entry, void* data);

// The dispatcher that runs every engine's callbacks on the thread that calls
// Dispatch, until Return. An entry waits for a Triggerable or fires every
// 'periodMs' milliseconds; GetEntryTrigger answers that period (0 for a
// Triggerable's entry). Entries are numbered from 1; a failed AddEntry
// answers -1.
class DispatcherInterface {
 public:
  virtual ~DispatcherInterface() = default;
  virtual int AddEntry(Triggerable* trigger, DispatchCallback callback, void* data, const char* description) = 0;
  virtual int AddEntry(int periodMs, DispatchCallback callback, void* data, const char* description) = 0;
  virtual bool RemoveEntry(int entry) = 0;
  virtual bool EnableEntry(int entry) = 0;
  virtual bool DisableEntry(int entry) = 0;
  virtual bool EntryIsEnabled(int entry) = 0;
  virtual bool EntryIsValid(int entry) = 0;
  virtual int GetEntryTrigger(int entry) = 0;
  virtual bool GetEntryCallbackInfo(int entry, DispatchCallback* callback, void** data) = 0;
  virtual bool EntryUsesATriggerable(int entry) = 0;
  virtual Triggerable* GetEntryTriggerable(int entry) = 0;
  virtual const char* GetEntryDescription(int entry) = 0;
  virtual void Dispatch() = 0;
  virtual void Return() = 0;
  virtual bool IsDispatching() = 0;
};

// One recognition engine. Every request carries an id from GetUniqueID and
// is answered later by notifications carrying that id; the status a method
// returns says only whether the request was taken.
class RCEngineInterface {
 public:
  virtual ~RCEngineInterface() = default;
  virtual bool IsConnected() = 0;
  virtual unsigned GetUniqueID() = 0;
  virtual int GetAudioFormat() = 0;
  virtual bool ProvidesTelephony() = 0;
  virtual NuanceStatus PlaceCall(const char* number, unsigned id) = 0;
  virtual NuanceStatus TransferCall(const char* number, unsigned id) = 0;
  virtual NuanceStatus AnswerCall(unsigned id) = 0;
  virtual NuanceStatus Hangup(unsigned id) = 0;
  virtual NuanceStatus ResetAudioChannel(unsigned id, const NSessionId& session) = 0;
  virtual NuanceStatus PlayPrompts(const char** prompts, unsigned id) = 0;
  virtual NuanceStatus AbortPlayback(int id) = 0;
  virtual NuanceStatus StartRecording(const char* filename, unsigned id) = 0;
  virtual NuanceStatus RecordUtterance(const char* filename, unsigned id) = 0;
  virtual NuanceStatus StopRecording(unsigned id) = 0;
  virtual NuanceStatus StartRecognizing(const char* grammar, unsigned id) = 0;
  virtual NuanceStatus RecognizeUtterance(const char* grammar, unsigned id) = 0;
  virtual NuanceStatus StopRecognizing(unsigned id) = 0;
  virtual NuanceStatus RecognizeFile(const char* filename, const char* grammar, unsigned id) = 0;
  virtual NuanceStatus EndpointAndRecognizeFile(const char* filename, const char* grammar, unsigned id) = 0;
  virtual NuanceStatus RecognizeHotWord(const char* grammar, unsigned id) = 0;
  virtual NuanceStatus Interpret(const char* text, const char* grammar, unsigned id) = 0;
  virtual NuanceStatus Abort(int id) = 0;
  virtual NuanceStatus Abort(unsigned id, bool playbackToo) = 0;
  virtual NuanceStatus SetParameter(const char* name, double value, unsigned id) = 0;
  virtual NuanceStatus SetParameter(const char* name, int value, unsigned id) = 0;
  virtual NuanceStatus SetParameter(const char* name, const char* value, unsigned id) = 0;
  virtual NuanceStatus GetParameter(const char* name, unsigned id) = 0;
  virtual NuanceStatus OpenDatabase(const char* name, unsigned id) = 0;
  virtual NuanceStatus CloseDatabase(unsigned id) = 0;
  virtual NuanceStatus QueryRecordExists(const char* key, unsigned id) = 0;
  virtual NuanceStatus QueryRecordContents(const char* key, unsigned id) = 0;
  virtual NuanceStatus CopyRecord(const char* from, const char* to, unsigned id) = 0;
  virtual NuanceStatus DeleteRecord(const char* key, unsigned id) = 0;
  virtual NuanceStatus OpenDynamicGrammarDatabase(const char* name, unsigned id) = 0;
  virtual NuanceStatus CloseDynamicGrammarDatabase(unsigned id) = 0;
  virtual NuanceStatus NewDynamicGrammar(const char* key, unsigned id) = 0;
  virtual NuanceStatus NewDynamicGrammar(const char* key, const char* grammar, unsigned id) = 0;
  virtual NuanceStatus NewDynamicGrammar(const char* key, const char** phrases, unsigned id) = 0;
  virtual NuanceStatus DeleteDynamicGrammar(const char* key, unsigned id) = 0;
  virtual NuanceStatus CopyDynamicGrammar(const char* from, const char* to, unsigned id) = 0;
  virtual NuanceStatus AddPhraseToDynamicGrammar(const char* key, const char* phraseId, const char* phrase,
                                                 unsigned id) = 0;
  virtual NuanceStatus AddPhraseListToDynamicGrammar(const char* key, const char** phrases, unsigned id) = 0;
  virtual NuanceStatus RemovePhraseFromDynamicGrammar(const char* key, const char* phraseId, unsigned id) = 0;
  virtual NuanceStatus ModifyEnrolledPhrase(const char* key, const char* phraseId, const char* interpretation,
                                            unsigned id) = 0;
  virtual NuanceStatus QueryDynamicGrammarExists(const char* key, unsigned id) = 0;
  virtual NuanceStatus QueryDynamicGrammarContents(const char* key, unsigned id) = 0;
  virtual NuanceStatus InsertDynamicGrammar(const char* key, const char* slot, unsigned id) = 0;
  virtual NuanceStatus EnrollNewPhrase(const char* key, const char* phraseId, unsigned id) = 0;
  virtual NuanceStatus EnrollUtterance(unsigned id) = 0;
  virtual NuanceStatus EnrollCommitPhrase(unsigned id) = 0;
  virtual NuanceStatus EnrollAbortPhrase(unsigned id) = 0;
  virtual NuanceStatus OpenSVDatabase(const char* name, unsigned id) = 0;
  virtual NuanceStatus CloseSVDatabase(unsigned id) = 0;
  virtual NuanceStatus QuerySVModelExists(const char* model, unsigned id) = 0;
  virtual NuanceStatus DeleteSVModel(const char* model, unsigned id) = 0;
  virtual NuanceStatus StartSVTraining(const char* model, unsigned id) = 0;
  virtual NuanceStatus StopSVTraining(unsigned id) = 0;
  virtual NuanceStatus AbortSVTraining(unsigned id) = 0;
  virtual NuanceStatus StartVerification(const char* model, unsigned id) = 0;
  virtual NuanceStatus PauseVerification(unsigned id) = 0;
  virtual NuanceStatus ResumeVerification(unsigned id) = 0;
  virtual NuanceStatus StopVerification(unsigned id) = 0;
  virtual NuanceStatus IgnoreLastSVUtterance(unsigned id) = 0;
  virtual NuanceStatus StartBufferingData(unsigned id) = 0;
  virtual NuanceStatus PauseBufferingData(unsigned id) = 0;
  virtual NuanceStatus ResumeBufferingData(unsigned id) = 0;
  virtual NuanceStatus RemoveLastBufferedUtterance(unsigned id) = 0;
  virtual NuanceStatus VerifyBufferedData(const char* model, unsigned id) = 0;
  virtual NuanceStatus SVTrainFromBufferedData(const char* model, unsigned id) = 0;
  virtual NuanceStatus StopBufferingData(unsigned id) = 0;
  virtual NuanceStatus LoadSubscriberProfile(const char* subscriber, unsigned id) = 0;
  virtual NuanceStatus SaveSubscriberProfile(unsigned id) = 0;
  virtual NuanceStatus RegisterBehavior(const char* behavior, unsigned id) = 0;
  virtual NuanceStatus CancelBehavior(const char* behavior, unsigned id) = 0;
  virtual NuanceStatus NotifyEvent(const char* event, unsigned id) = 0;
};

extern "C" {

// Status texts and the object factories. A factory reports its outcome in
// *status, and answers null when it made no object.
const char* NuanceStatusToString(NuanceStatus status);
const char* NuanceStatusMessage(NuanceStatus status);
RCEngineInterface* NewRCEngineNIA(NuanceConfig* config, DispatcherInterface* dispatcher, Notifiable* sink,
                                  NuanceStatus* status);
void DeleteRCEngineNIA(RCEngineInterface* engine);
DispatcherInterface* NewDispatcherNIA(NuanceConfig* config, NuanceStatus* status);
void DeleteDispatcherNIA(DispatcherInterface* dispatcher);

// Recognition results; answers are numbered from 0.
RecResult* RecResultNew();
NuanceStatus RecResultDelete(RecResult* rec_result);
NuanceStatus RecResultGetType(const RecResult* rec_result, int* type);
const char* RecResultTypeMessage(const RecResult* rec_result);
NuanceStatus RecResultNumAnswers(const RecResult* rec_result, int* num);
NuanceStatus RecResultString(const RecResult* rec_result, int answer, char* buffer, int buffer_len);
NuanceStatus RecResultNLResult(const RecResult* rec_result, int answer, NLResult* nl_result);
NuanceStatus RecResultConfidenceForIthSlot(const RecResult* rec_result, int answer, NLResult* nl_result, int slot_index, int* all_conf, int* necessary_conf);
NuanceStatus RecResultConfidenceForSlot(const RecResult* rec_result, int answer, NLResult* nl_result, const char* slot_name, int* all_conf, int* necessary_conf);
NuanceStatus RecResultTotalProbability(const RecResult* rec_result, int answer, int* total_prob);
NuanceStatus RecResultOverallConfidence(const RecResult* rec_result, int answer, int* conf);
NuanceStatus RecResultNumWords(const RecResult* rec_result, int answer, int* num_words);
NuanceStatus RecResultWordConfidence(const RecResult* rec_result, int answer, int word, int* conf);
NuanceStatus RecResultOverallConfidenceWithoutFiller(const RecResult* rec_result, int answer, int* conf);
NuanceStatus RecResultCopy(const RecResult* from, RecResult* to);
int RecResultSize();
NuanceStatus RecResultGetTextResult(const RecResult* rec_result, char* buffer, int buffer_len);
NuanceStatus RecResultFormatTextResult(const RecResult* rec_result, const char* format, int max_answers, char* buffer, int buffer_len);
NuanceStatus CheckTextResultFormat(const char* format, int* index);
NuanceStatus NLResultFormatTextResult(const NLResult* nl_result, const char* format, int max_answers, char* buffer, int buffer_len);
RecResult* RecResultNewWithTextResult(const char* result_string, NuanceStatus* status, const char* format, int max_answers);

// Configurations, built from "key=value" arguments.
NuanceConfig* NuanceConfigBuildSetDebugLevel(int* argc_ptr, const char** argv);
NuanceConfig* NuanceConfigBuildSimple(int* argc_ptr, const char** argv);
NuanceStatus NuanceConfigSetIntParameter(NuanceConfig* config, const char* param_name, int value);
NuanceStatus NuanceConfigSetFloatParameter(NuanceConfig* config, const char* param_name, double value);
NuanceStatus NuanceConfigSetStringParameter(NuanceConfig* config, const char* param_name, const char* param_value);
NuanceStatus NuanceConfigGetIntParameter(const NuanceConfig* config, const char* param_name, int* param_valueP);
NuanceStatus NuanceConfigGetFloatParameter(const NuanceConfig* config, const char* param_name, double* param_valueP);
NuanceStatus NuanceConfigGetStringParameter(const NuanceConfig* config, const char* param_name, char* output_buffer, int buffer_len);
void NuanceConfigFree(NuanceConfig* config);

// Natural-language results: interpretations and their slots. The functions
// that answer a count report their status in *status.
NLResult* NLInitializeResult(NuanceStatus* status);
void NLFreeResult(NLResult* nl_result);
void NLCopyResult(const NLResult* from, NLResult* to);
NuanceStatus NLGetInterpretationScore(const NLResult* nl_result, int* num_words, int* num_phrases);
int NLIsScorePerfect(const NLResult* nl_result, NuanceStatus* status);
int NLGetNumberOfInterpretations(const NLResult* nl_result, NuanceStatus* status);
NuanceStatus NLMakeIthInterpretationActive(NLResult* nl_result, int index);
int NLGetNumberOfFilledSlots(const NLResult* nl_result, NuanceStatus* status);
int NLGetMatchType(const NLResult* nl_result, NuanceStatus* status);
const char* NLMatchTypeAsString(int match_type);
NuanceStatus NLGetIthSlotNameAndType(const NLResult* nl_result, int index, char* slot_name_buffer, int buffer_len, int* type);
NuanceStatus NLGetIthSlotWords(const NLResult* nl_result, int index, int* necessary_words, int* num_necessary_words, int* unnecessary_words, int* num_unnecessary_words, int max_words);
NuanceStatus NLGetSlotIndex(const NLResult* nl_result, const char* slot_name, int* slot_index);
NuanceStatus NLGetIthSlotConfidence(const NLResult* nl_result, int index, int* all_conf, int* necessary_conf);
int NLSlotIsFilled(const NLResult* nl_result, const char* slot_name);
NuanceStatus NLGetSlotValue(const NLResult* nl_result, const char* slot_name, NLValue* value);
NuanceStatus NLGetIntSlotValue(const NLResult* nl_result, const char* slot_name, int* int_value);
NuanceStatus NLGetFloatSlotValue(const NLResult* nl_result, const char* slot_name, double* float_value);
NuanceStatus NLGetStringSlotValue(const NLResult* nl_result, const char* slot_name, char* buffer, int buffer_len);
NuanceStatus NLGetSlotType(const NLResult* nl_result, const char* slot_name, int* type);
NuanceStatus NLGetSlotValueAsString(const NLResult* nl_result, const char* slot_name, char* buffer, int buffer_len);
void NLClearResult(NLResult* nl_result);
void NLRemoveCurrentInterpretation(NLResult* nl_result);
NuanceStatus NLClearSlot(NLResult* nl_result, const char* slot);
NuanceStatus NLFillSlotWithValue(NLResult* nl_result, const char* slot, const NLValue* value);
NuanceStatus NLIthWordIsFiller(const NLResult* nl_result, int index, int* is_filler);

// Natural-language values: numbers, strings, structures of features, lists.
NLValue* NLNewValue(NuanceStatus* status);
void NLFreeValue(NLValue* value);
NuanceStatus NLCopyValue(NLValue* to, const NLValue* from);
NuanceStatus NLGetIntFromValue(const NLValue* value, int* int_value);
NuanceStatus NLGetFloatFromValue(const NLValue* value, double* float_value);
NuanceStatus NLGetStringFromValue(const NLValue* value, char* buffer, int buffer_len);
NuanceStatus NLGetLengthOfList(const NLValue* value, int* len);
NuanceStatus NLGetIthValueInList(const NLValue* value, int index, NLValue* item);
NuanceStatus NLGetIthValueAndTypeInList(const NLValue* value, int index, NLValue* item, int* type);
NuanceStatus NLGetIthFeatureNameAndType(const NLValue* value, int index, char* buffer, int buffer_len, int* type);
NuanceStatus NLGetFeatureValue(const NLValue* value, const char* feature, NLValue* feature_value);
NuanceStatus NLGetIntFeatureValue(const NLValue* value, const char* feature, int* int_value);
NuanceStatus NLGetFloatFeatureValue(const NLValue* value, const char* feature, double* float_value);
NuanceStatus NLGetStringFeatureValue(const NLValue* value, const char* feature, char* buffer, int buffer_len);
NuanceStatus NLGetValueType(const NLValue* value, int* type);
NuanceStatus NLGetFeatureType(const NLValue* value, const char* feature, int* type);
NuanceStatus NLSetValueToInt(NLValue* value, int int_value);
NuanceStatus NLSetValueToFloat(NLValue* value, double float_value);
NuanceStatus NLSetValueToString(NLValue* value, const char* str);
NuanceStatus NLSetValueToEmptyStructure(NLValue* value);
NuanceStatus NLSetValueToEmptyList(NLValue* value);
NuanceStatus NLAddFeatureValuePairToStructure(NLValue* value, const char* feature, const NLValue* feature_value);
NuanceStatus NLAddItemToList(NLValue* value, const NLValue* item);
NuanceStatus NLGetFeatureValueAsString(const NLValue* value, const char* feature, char* buffer, int buffer_len);
}
