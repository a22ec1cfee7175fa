// The SpeechPearl recogniser ("DSSPSA08R.DLL") and its voice-activity
// detector ("DSVDQ02R.DLL"). Our own declarations of the two libraries'
// interfaces, with values the callers leave open chosen once here. Handles
// are 32-bit numbers; 0 is none. One declaration per function, each on its
// own line, every parameter named: the wrapper generator reads them.
//
// The detector takes the caller's audio (DS_VADQ_analyze), reports speech
// found, ended or missing through its callback, and hands the speech back
// (DS_VADQ_getAudioData). The recogniser takes that speech
// (DS_SP_putAudioData) until the end of the sentence and reports its result
// through its event callback; the result is then read as one block.
//
// Handles of the recogniser: an engine (DS_SP_create) loads language
// resources (DS_SP_requestResources, whose handle DS_SP_releaseResources
// takes back); a session (DS_SP_open, on a channel) is also the handle of its
// recognitions: DS_SP_activateResource starts one, DS_SP_putEndOfSentence or
// DS_SP_stop ends it.
#pragma once
#include <cstdint>

extern "C" {

typedef uint32_t DS_RESULT;
constexpr DS_RESULT DS_SP_OK = 0;
constexpr DS_RESULT DS_SP_ERROR = 1;
constexpr DS_RESULT DS_SP_INVALID_HANDLE = 11004;
constexpr DS_RESULT DS_SP_ADD_WORDS_FAILED = 11015;
constexpr DS_RESULT DS_SP_REMOVE_WORDS_FAILED = 11016;
constexpr DS_RESULT DS_SP_INVALID_POINTER = 11029;
constexpr DS_RESULT DS_SP_BUFFER_TOO_SMALL = 11031;
constexpr DS_RESULT DS_SP_TOO_MANY_WORDS = 11038;
constexpr DS_RESULT DS_SP_WRONG_STATE = 11040;
constexpr DS_RESULT DS_SP_RESOURCE_SHARED = 11050;
constexpr DS_RESULT DS_SP_NONTRANSCRIBABLE_WORDS = 11052;
constexpr DS_RESULT DS_SP_NO_SUCH_CATEGORY = 11053;
constexpr DS_RESULT DS_SP_NO_SUCH_RESOURCE = 11065;
constexpr DS_RESULT DS_VADQ_OK = 0;
constexpr DS_RESULT DS_VADQ_ERROR = 1;
constexpr DS_RESULT DS_VADQ_INVALID_HANDLE = 36004;
constexpr DS_RESULT DS_VADQ_NO_DATA = 36014;

// Recogniser events: the callback's type, with a result handle for 0.
constexpr int32_t DS_SP_RESULT_FINAL = 0;
constexpr int32_t DS_SP_INTERMEDIATE = 1;
constexpr int32_t DS_SP_NOTHING_UNDERSTOOD = 2;
constexpr int32_t DS_SP_TOO_LONG = 3;
constexpr int32_t DS_SP_STOPPED = 4;
constexpr int32_t DS_SP_CLOSED = 5;

// Detector events.
constexpr int32_t DS_VADQ_EVENT_TOO_LONG = 1;
constexpr int32_t DS_VADQ_EVENT_END_OF_SENTENCE = 2;
constexpr int32_t DS_VADQ_EVENT_DATA_READY = 3;
constexpr int32_t DS_VADQ_EVENT_NOTHING_RECORDED = 4;

// Audio codings of the detector channel; 8000 samples/s, 8 bits.
constexpr uint32_t DS_VADQ_ALAW = 1;
constexpr uint32_t DS_VADQ_MULAW = 2;

// Value types of result attributes and KTV parameters.
constexpr int32_t DS_SP_TYPE_INTEGER = 0;
constexpr int32_t DS_SP_TYPE_BOOLEAN = 1;
constexpr int32_t DS_SP_TYPE_FLOAT = 2;
constexpr int32_t DS_SP_TYPE_STRING = 3;
constexpr int32_t DS_SP_TYPE_DATE = 4;

// (ignored session, data, type, user data) -> 0.
typedef int32_t (*DS_SP_EVENT_CB)(uint32_t hSession, uint32_t ulData, int32_t nType, uintptr_t ulUserData);
// (ignored channel, event, user data).
typedef void (*DS_VADQ_CB)(uint32_t hChannel, int32_t nEvent, uintptr_t ulUserData);

// A local word; absent fields are null.
struct DS_SP_WORD {
  const char* szSpelling;
  const char* szTag;
  const char* szTranscription;
  const char* szVariantSpelling;
};

// A typed name and value (KTV parameters, resource parameters).
struct DS_SP_KTV {
  const char* szName;
  int32_t nType;  // 0 string, 1 integer, 2 real, 3 boolean
  const char* szValue;
  int32_t nValue;
  double dValue;
};

// A dynamic resource; absent texts are null.
struct DS_SP_DYNRES {
  const char* szLangResName;
  const char* szAmoFileName;
  const char* szLexFileName;
  const char* szLmFileName;
  const char* szGrammarFileName;
  const char* szDeclarationsFileName;
  const char* szCLmFileName;
  const char* szLanguage;
  const DS_SP_KTV* pKtv;
  uint32_t nKtv;
};

struct DS_SP_DATE {
  int32_t year, month, day;
};

// The result block DS_SP_retrieveResult writes; its pointers point into the
// block itself.
struct DS_SP_ATTRIBUTE {
  const char* szName;
  int32_t nType;
  int32_t nConfidence;  // 0 to 1000
  int32_t nValue;       // integer and boolean
  double dValue;
  const char* szValue;
  DS_SP_DATE date;
};
struct DS_SP_WORDRESULT {
  const char* szText;
  int32_t nId;
  int32_t nScore;  // 0 to 1000
};
struct DS_SP_HYPOTHESIS {
  int32_t nConfidence;  // 0 to 1000
  uint32_t nAttributes;
  const DS_SP_ATTRIBUTE* pAttributes;
  uint32_t nWords;
  const DS_SP_WORDRESULT* pWords;
};
struct DS_SP_RESULT_DATA {
  uint32_t nHypotheses;
  const DS_SP_HYPOTHESIS* pHypotheses;
};

// Settings of a detector channel.
struct DS_VADQ_CHANNEL_SETTINGS {
  uint32_t nSize;
  uint32_t nCoding;           // DS_VADQ_ALAW or DS_VADQ_MULAW
  uint32_t nBufferSize;       // bytes of speech kept (16384)
  uint32_t nLeadingSilence;   // 10 ms units of silence before speech counts as missing
  uint32_t nMaxSpeech;        // ms of speech before it is too long
  uint32_t nTrailingSilence;  // ms of silence that end the sentence
  uint32_t nChunkSize;        // bytes per analysis step
  uintptr_t ulUserData;       // handed to the callback
};

// An integer parameter of a detector channel.
struct DS_VADQ_PARAM {
  const char* szName;
  int32_t nType;  // 1 integer
  int32_t nValue;
};

DS_RESULT DS_SP_activateResource(uint32_t hRecognition, const char* szLangResName);
DS_RESULT DS_SP_addLocalWords(uint32_t hSession, const char* szLangResName, const char* szCategoryName, const DS_SP_WORD* pWords, uint32_t nWords, uint32_t* pnAdded);
DS_RESULT DS_SP_close(uint32_t hSession);
DS_RESULT DS_SP_destroyDynamicResources(uint32_t hSession);
DS_RESULT DS_SP_destroyResult(uint32_t hResult);
DS_RESULT DS_SP_getEngineParam(uint32_t hEngine, const char* szName, unsigned char* pucBuffer, uint32_t* pnSize);
DS_RESULT DS_SP_getResourceParam(uint32_t hSession, const char* szLangResName, const char* szName, unsigned char* pucBuffer, uint32_t* pnSize);
DS_RESULT DS_SP_learnWord(uint32_t hSession, const char* szLangResName, const char* szCategoryName, const DS_SP_WORD* pWord, int bFlag);
DS_RESULT DS_SP_loadDynamicGrammarFromString(uint32_t hSession, const char* pstGrammarString, uint32_t nLength, const DS_SP_KTV* pKtv, uint32_t nKtv);
DS_RESULT DS_SP_loadDynamicResources(uint32_t hSession, const DS_SP_DYNRES* pResources, uint32_t nResources);
DS_RESULT DS_SP_open(uint32_t hEngine, int nChannel, uint32_t* phSession);
DS_RESULT DS_SP_putAudioData(uint32_t hRecognition, const void* pData, uint32_t nLength);
DS_RESULT DS_SP_putEndOfSentence(uint32_t hRecognition);
DS_RESULT DS_SP_registerOnEvent(uint32_t hSession, DS_SP_EVENT_CB pfnCallback, uintptr_t ulUserData);
DS_RESULT DS_SP_removeLocalWords(uint32_t hSession, const char* szLangResName, const char* szCategoryName, const DS_SP_WORD* pWords, uint32_t nWords);
DS_RESULT DS_SP_retrieveResult(uint32_t hResult, void* pBuffer, uint32_t nSize);
DS_RESULT DS_SP_retrieveResultBufferSize(uint32_t hResult, uint32_t* pnSize);
DS_RESULT DS_SP_setResourceParam(uint32_t hSession, const char* szLangResName, const DS_SP_KTV* pParam);
DS_RESULT DS_SP_stop(uint32_t hRecognition);
DS_RESULT DS_SP_create(uint32_t* phEngine, const char* szSystemDirName, const char* szPrmFileName);
DS_RESULT DS_SP_destroy(uint32_t hEngine);
DS_RESULT DS_SP_getErrorText(uint32_t ulError, char* szTextBuffer, uint32_t nSize);
uint32_t DS_SP_getTraceFlag();
DS_RESULT DS_SP_getVersion(unsigned char* pucBuffer, uint32_t nSize);
DS_RESULT DS_SP_setTraceFlag(uint32_t ulFlag);
DS_RESULT DS_SP_requestResources(uint32_t hEngine, const char* const* pszResources, uint32_t nResources, int* piIndex, uint32_t* phHandle);
DS_RESULT DS_SP_releaseResources(uint32_t hResources);

DS_RESULT DS_VADQ_getVersion(unsigned char* buffer, uint32_t nSize);
DS_RESULT DS_VADQ_setTraceFlag(uint32_t hDetector, uint32_t ulFlag);
DS_RESULT DS_VADQ_getTraceFlag(uint32_t hDetector, uint32_t* pulFlag);
DS_RESULT DS_VADQ_create(const char* parameterFileName, uint32_t* phDetector);
DS_RESULT DS_VADQ_destroy(uint32_t hDetector);
DS_RESULT DS_VADQ_open(uint32_t hDetector, uint32_t nIndex, uint32_t* phChannel, DS_VADQ_CB pfnCallback, const DS_VADQ_CHANNEL_SETTINGS* pSettings);
DS_RESULT DS_VADQ_close(uint32_t hChannel);
DS_RESULT DS_VADQ_reset(uint32_t hChannel);
DS_RESULT DS_VADQ_start(uint32_t hChannel);
DS_RESULT DS_VADQ_stop(uint32_t hChannel);
DS_RESULT DS_VADQ_analyze(uint32_t hChannel, const unsigned char* buffer, uint32_t nLength);
DS_RESULT DS_VADQ_setChannelParam(uint32_t hChannel, const DS_VADQ_PARAM* pParam);
DS_RESULT DS_VADQ_getChannelParam(uint32_t hChannel, DS_VADQ_PARAM* pParam);
DS_RESULT DS_VADQ_getAudioData(uint32_t hChannel, unsigned char* buffer, uint32_t* pnLength);
}
