// The OpenSpeech Recognizer ("SWIrec.DLL") and its endpointer ("SWIep.DLL").
// Our own declarations of the two libraries' interfaces, with values the
// callers leave open chosen once here. Texts the libraries take or give are
// wide (UTF-16). One declaration per function, each on its own line, every
// parameter named: the wrapper generator reads the prototypes.
//
// The endpointer takes the caller's audio (SWIepWrite), tells where speech
// begins and ends (its state), and hands back the audio worth recognising
// (SWIepRead); the recogniser takes that audio (SWIrecAudioWrite) and
// computes a result against its active grammars (SWIrecRecognizerCompute).
#pragma once
#include <cstdint>

extern "C" {

// Declares the C interfaces of a speech recogniser and of the endpointer that feeds it. Each
// library has its own start-up and shut-down calls, handle type and status codes; the
// SWIAudioSamples record is what passes between them. Grammars are loaded and activated on the
// recogniser, while caller audio goes into the endpointer, whose state tells when there is speech
// to read and pass on. Computing yields a result pointer, which the answer, key, waveform and XML
// calls then query.
typedef int SWIrecFuncResult;
constexpr SWIrecFuncResult SWIrec_SUCCESS = 0;
constexpr SWIrecFuncResult SWIrec_ERROR_OUT_OF_MEMORY = 1;
constexpr SWIrecFuncResult SWIrec_ERROR_UNSUPPORTED = 3;
constexpr SWIrecFuncResult SWIrec_ERROR_BUSY = 4;
constexpr SWIrecFuncResult SWIrec_ERROR_INITPROC = 5;
constexpr SWIrecFuncResult SWIrec_ERROR_INVALID_PARAMETER = 6;
constexpr SWIrecFuncResult SWIrec_ERROR_INVALID_PARAMETER_VALUE = 7;
constexpr SWIrecFuncResult SWIrec_ERROR_INVALID_DATA = 8;
constexpr SWIrecFuncResult SWIrec_ERROR_INVALID_NBEST_INDEX = 11;
constexpr SWIrecFuncResult SWIrec_ERROR_URI_NOT_FOUND = 12;
constexpr SWIrecFuncResult SWIrec_ERROR_BUFFER_OVERFLOW = 15;
constexpr SWIrecFuncResult SWIrec_ERROR_NO_ACTIVE_GRAMMARS = 16;
constexpr SWIrecFuncResult SWIrec_ERROR_GRAMMAR_NOT_ACTIVATED = 17;
constexpr SWIrecFuncResult SWIrec_ERROR_INACTIVE = 19;
constexpr SWIrecFuncResult SWIrec_ERROR_NO_DATA = 20;
constexpr SWIrecFuncResult SWIrec_ERROR_INVALID_MEDIA_TYPE = 28;
constexpr SWIrecFuncResult SWIrec_ERROR_DUPLICATE_GRAMMAR = 33;
// Equals 131071, far outside the run of the other codes, so a table indexed by status cannot cover
// it.
constexpr SWIrecFuncResult SWIrec_ERROR_GENERIC_ERROR = 0x1FFFF;

// The status SWIrecRecognizerCompute reports.
typedef int SWIrecRecognizerStatus;
// Reported beside the function's return value, not in place of it. A return of SWIrec_SUCCESS with
// a status of 1 is a call that worked and found no match, whereas a return of 1 means out of
// memory.
constexpr SWIrecRecognizerStatus SWIrec_STATUS_SUCCESS = 0;
constexpr SWIrecRecognizerStatus SWIrec_STATUS_NO_MATCH = 1;
constexpr SWIrecRecognizerStatus SWIrec_STATUS_INCOMPLETE = 2;
constexpr SWIrecRecognizerStatus SWIrec_STATUS_SPEECH_DETECTED = 4;
constexpr SWIrecRecognizerStatus SWIrec_STATUS_SPEECH_COMPLETE = 5;
constexpr SWIrecRecognizerStatus SWIrec_STATUS_MAX_CPU_TIME = 6;
constexpr SWIrecRecognizerStatus SWIrec_STATUS_STOPPED = 8;
constexpr SWIrecRecognizerStatus SWIrec_STATUS_NO_SPEECH_FOUND = 10;

typedef int SWIrecResultType;
// Zero means a complete result and "none" is 2, so a variable that starts at zero looks like a
// finished recognition. Read it only after the call has succeeded.
constexpr SWIrecResultType SWIrec_RESULT_TYPE_COMPLETE = 0;
constexpr SWIrecResultType SWIrec_RESULT_TYPE_PARTIAL = 1;
constexpr SWIrecResultType SWIrec_RESULT_TYPE_NONE = 2;

typedef int SWIrecParseStatus;
constexpr SWIrecParseStatus SWIrec_PARSE_COMPLETE = 0;
constexpr SWIrecParseStatus SWIrec_PARSE_INVALID = 3;

// A separate set from SWIrecFuncResult, with other numbers for the same conditions: busy is -5
// here and 4 there, out of memory -2 here and 1 there. Translate by name when both feed one error
// path.
typedef int SWIepFuncResult;
constexpr SWIepFuncResult SWIep_RESULT_SUCCESS = 0;
constexpr SWIepFuncResult SWIep_ERROR_OUT_OF_MEMORY = -2;
constexpr SWIepFuncResult SWIep_ERROR_BUFFER_OVERFLOW = -4;
constexpr SWIepFuncResult SWIep_ERROR_BUSY = -5;
constexpr SWIepFuncResult SWIep_ERROR_INVALID_PARAMETER = -6;
constexpr SWIepFuncResult SWIep_ERROR_INACTIVE = -7;
constexpr SWIepFuncResult SWIep_ERROR_INVALID_DATA = -8;
constexpr SWIepFuncResult SWIep_ERROR_NO_DATA = -14;
constexpr SWIepFuncResult SWIep_ERROR_INVALID_PARAMETER_VALUE = -15;
constexpr SWIepFuncResult SWIep_ERROR_INVALID_MEDIA_TYPE = -17;
// Positive, unlike the other endpointer errors. A test for "result < 0" would take it for success,
// so compare with SWIep_RESULT_SUCCESS.
constexpr SWIepFuncResult SWIep_ERROR_GENERIC_ERROR = 0x1FFFF;

// Where the endpointer stands in the caller's audio.
typedef int SWIepState;
// The numbers do not follow the course of an utterance: the beginning of speech is 3 while being
// in speech is 1. Test for equality, not with "less than" or "greater than".
constexpr SWIepState SWIep_LOOKING_FOR_SPEECH = 0;
constexpr SWIepState SWIep_IN_SPEECH = 1;
// A state, delivered through the state pointer; the SWIep_ERROR_ constants with longer names are
// return values. A caller has to check both.
constexpr SWIepState SWIep_ERROR = 2;
constexpr SWIepState SWIep_BEGIN_SPEECH = 3;    // speech found: its first audio is ready
constexpr SWIepState SWIep_TIMEOUT = 4;         // no speech before the timeout
constexpr SWIepState SWIep_MAX_SPEECH = 5;      // speech longer than allowed
constexpr SWIepState SWIep_AFTER_SPEECH = 6;    // speech ended: audio still to read

struct SWIrecRecognizer;
// No function here destroys a result, so callers must not try to free one; the query functions
// take it as a pointer to const.
struct SWIrecRecognizerResult;
struct SWIepDetector;

// A grammar: its kind ("uri/2.0": 'data' is the grammar's URI).
struct SWIrecGrammarData {
  // Loading returns no grammar handle. Activate, deactivate and free take this record again, so it
  // has to describe the same grammar each time.
  const char16_t* type;
  const char16_t* data;
  const void* binary;
  // Needed because a binary block has no terminator to mark its end, as the wide texts do.
  unsigned int binaryLen;
  const char16_t* mediaType;
  void* options;
};

// Audio handed to or taken from a library. Media types: "audio/basic"
// (mu-law), "audio/x-alaw-basic", "audio/L16;rate=8000"; 8000 samples/s.
struct SWIAudioSamples {
  // Not const, because the same record serves both directions: the write calls take it as input,
  // and SWIepRead fills it.
  void* samples;
  // Depends on the encoding, not just the duration: 20 ms at 8000 samples/s is 160 samples, which
  // makes 160 bytes of mu-law or A-law but 320 bytes of 16-bit linear audio.
  unsigned int len;  // bytes
  const char16_t* type;
  int status;
};

SWIrecFuncResult SWIrecInit(const char16_t* config);
SWIrecFuncResult SWIrecTerminate();
SWIrecFuncResult SWIrecAcousticStateReset(SWIrecRecognizer* rec);
// Call this before saving: SWIrecAcousticStateSave takes its buffer length by value and so cannot
// report how much room it needed.
SWIrecFuncResult SWIrecAcousticStateQuerySize(SWIrecRecognizer* rec, unsigned int* size);
SWIrecFuncResult SWIrecAcousticStateLoad(SWIrecRecognizer* rec, const void* buffer, unsigned int len);
SWIrecFuncResult SWIrecAcousticStateSave(SWIrecRecognizer* rec, void* buffer, unsigned int len);
SWIrecFuncResult SWIrecRecognizerCreate(SWIrecRecognizer** rec, void* resourceManager, void* userData);
SWIrecFuncResult SWIrecRecognizerDestroy(SWIrecRecognizer* rec);
// Loading does not make a grammar take part in recognition; SWIrecGrammarActivate is a separate
// step, and computing without an active grammar has its own error, 16.
SWIrecFuncResult SWIrecGrammarLoad(SWIrecRecognizer* rec, const SWIrecGrammarData* grammar);
SWIrecFuncResult SWIrecGrammarCompile(SWIrecRecognizer* rec, const SWIrecGrammarData* grammar, void* buffer, unsigned int* len);
// The grammarID is a narrow string, while the texts inside the grammar record are wide, so a u""
// literal does not compile here.
SWIrecFuncResult SWIrecGrammarActivate(SWIrecRecognizer* rec, const SWIrecGrammarData* grammar, unsigned int weight, const char* grammarID);
SWIrecFuncResult SWIrecGrammarDeactivate(SWIrecRecognizer* rec, const SWIrecGrammarData* grammar);
SWIrecFuncResult SWIrecGrammarFree(SWIrecRecognizer* rec, const SWIrecGrammarData* grammar);
SWIrecFuncResult SWIrecRecognizerSetParameter(SWIrecRecognizer* rec, const char16_t* name, const char16_t* value);
SWIrecFuncResult SWIrecRecognizerGetParameter(SWIrecRecognizer* rec, const char16_t* name, char16_t* value, unsigned int* len);
SWIrecFuncResult SWIrecRecognizerSetSessionName(SWIrecRecognizer* rec, const char16_t* sessionName, const char16_t* applicationName);
SWIrecFuncResult SWIrecRecognizerStart(SWIrecRecognizer* rec);
SWIrecFuncResult SWIrecAudioWrite(SWIrecRecognizer* rec, const SWIAudioSamples* samples);
// Has three outputs besides the return value. Check the return value first, then status and type,
// and use the result only when they say there is one.
SWIrecFuncResult SWIrecRecognizerCompute(SWIrecRecognizer* rec, int maxComputeTime, SWIrecRecognizerStatus* status, SWIrecResultType* type, SWIrecRecognizerResult** result);
SWIrecFuncResult SWIrecGetNumAnswers(const SWIrecRecognizerResult* result, unsigned int* numAnswers);
// The caller passes the address of its own pointer, and the library points it at an array of
// numKeys texts. Nothing is copied into caller memory.
SWIrecFuncResult SWIrecGetKeyList(const SWIrecRecognizerResult* result, unsigned int nbest, const char16_t*** keys, unsigned int* numKeys);
// Gives a pointer to the text instead of filling a buffer, so copy the value if it must outlast
// the result.
SWIrecFuncResult SWIrecGetKeyValue(const SWIrecRecognizerResult* result, unsigned int nbest, const char16_t* key, const char16_t** value, int* score);
SWIrecFuncResult SWIrecGetWaveform(const SWIrecRecognizerResult* result, const void** waveform, unsigned int* len);
SWIrecFuncResult SWIrecGetXMLResult(const SWIrecRecognizerResult* result, const char16_t* resultFormat, const char16_t** xmlResult);
// Turns typed digits into the same result type as speech, so one set of query functions serves
// both. The digits are narrow characters, and the status is a SWIrecParseStatus, not a recogniser
// status.
SWIrecFuncResult SWIrecParseDTMFResults(SWIrecRecognizer* rec, const char* str, SWIrecParseStatus* status, SWIrecRecognizerResult** result);
SWIrecFuncResult SWIrecLogEvent(SWIrecRecognizer* rec, const char16_t* event, const char16_t* content);
SWIrecFuncResult SWIrecRecognizerStop(SWIrecRecognizer* rec);
SWIrecFuncResult SWIrecThreadCleanup();

SWIepFuncResult SWIepInit();
SWIepFuncResult SWIepTerminate();
SWIepFuncResult SWIepDetectorCreate(SWIepDetector** detector);
SWIepFuncResult SWIepDetectorDestroy(SWIepDetector* detector);
SWIepFuncResult SWIepAcousticStateReset(SWIepDetector* detector);
SWIepFuncResult SWIepAcousticStateQuerySize(SWIepDetector* detector, unsigned int* size);
// The length is a signed int here but unsigned in the query and save calls, so a size obtained
// from SWIepAcousticStateQuerySize needs a conversion.
SWIepFuncResult SWIepAcousticStateLoad(SWIepDetector* detector, const void* buffer, int len);
SWIepFuncResult SWIepAcousticStateSave(SWIepDetector* detector, void* buffer, unsigned int len);
SWIepFuncResult SWIepStart(SWIepDetector* detector);
SWIepFuncResult SWIepStop(SWIepDetector* detector);
// The detector is not handed the prompt's audio by any call here, so the caller has to tell it
// when the prompt has ended.
SWIepFuncResult SWIepPromptDone(SWIepDetector* detector);
SWIepFuncResult SWIepSetParameter(SWIepDetector* detector, const char16_t* name, const char16_t* value);
SWIepFuncResult SWIepGetParameter(SWIepDetector* detector, const char16_t* name, char16_t* value, unsigned int* len);
// The begin and end positions are named in samples, while SWIAudioSamples counts bytes. At 8000
// samples/s, sample 4000 is half a second in, which is byte 4000 of mu-law but byte 8000 of 16-bit
// audio.
SWIepFuncResult SWIepWrite(SWIepDetector* detector, const SWIAudioSamples* samples, SWIepState* state, int* beginSample, int* endSample);
// Reading has to go on after speech has ended, since SWIep_AFTER_SPEECH means audio is still
// waiting; stopping there would cut off the end of the utterance.
SWIepFuncResult SWIepRead(SWIepDetector* detector, SWIAudioSamples* samples, SWIepState* state, int maxLen);
SWIepFuncResult SWIepSetSessionName(SWIepDetector* detector, const char16_t* sessionName, const char16_t* applicationName);
}
