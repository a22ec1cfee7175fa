// The L&H RealSpeak text-to-speech engine library ("lhstts.dll").
// Our own declarations of the engine's interface: the records, callbacks,
// parameters and status values the device uses, with values the callers
// leave open chosen once here. One declaration per function, each on its own
// line, every parameter named: the wrapper generator reads the prototypes.
//
// Synthesis runs inside TtsProcess on the caller's thread: the engine pulls
// the text through the source callback until it answers a status other than
// TTS_SUCCESS, and pushes audio through the destination callback. Its first
// destination call carries no data (size 0) and asks for the first buffer;
// every later call hands over 'cbDataSize' bytes and gets the next buffer,
// which may hold up to '*pcbNextSize' bytes. A null answer stops the
// synthesis. TtsStop from another thread makes TtsProcess return early.
#pragma once
#include <cstdint>

extern "C" {

typedef int32_t TTSRETVAL;
typedef struct TtsInstance* HTTSINSTANCE;
typedef struct TtsMap* HTTSMAP;
typedef struct TtsVector* HTTSVECTOR;
typedef struct TtsUsrDict* HTTSUSRDICT;
typedef struct TtsDictEngine* HTTSDCTEG;

// Status values of every function.
constexpr TTSRETVAL TTS_SUCCESS = 0;
constexpr TTSRETVAL TTS_ERROR = 1;
constexpr TTSRETVAL TTS_E_WRONG_STATE = 2;
constexpr TTSRETVAL TTS_E_INVALIDINST = 4;
constexpr TTSRETVAL TTS_E_PARAMERROR = 6;
constexpr TTSRETVAL TTS_E_OUTOFMEMORY = 7;
constexpr TTSRETVAL TTS_E_INVALIDPARM = 8;
constexpr TTSRETVAL TTS_E_BAD_LANG = 11;
constexpr TTSRETVAL TTS_E_BAD_TYPE = 12;
constexpr TTSRETVAL TTS_E_BAD_OUTPUT = 13;
constexpr TTSRETVAL TTS_E_BAD_FREQ = 14;
constexpr TTSRETVAL TTS_E_BAD_VOICE = 15;
constexpr TTSRETVAL TTS_E_NO_KEY = 17;
constexpr TTSRETVAL TTS_E_BAD_HANDLE = 19;
constexpr TTSRETVAL TTS_E_NULL_STRING = 21;  // the source callback's "end of text"
constexpr TTSRETVAL TTS_E_NULL_POINTER = 24;
constexpr TTSRETVAL TTS_E_BUF_TOO_SMALL = 25;
constexpr TTSRETVAL TTS_E_UDCT_INVALIDHNDL = 27;
constexpr TTSRETVAL TTS_E_UDCT_COULDNOTOPENFILE = 46;
constexpr TTSRETVAL TTS_E_NOT_FOUND = 66;
constexpr TTSRETVAL TTS_E_ENGINE_NOT_FOUND = 86;

// TtsGetParam / TtsSetParam parameters; speed and volume run from 1 to 9.
constexpr uint16_t TTS_VOLUME_PARAM = 2;
constexpr uint16_t TTS_RATE_PARAM = 3;
constexpr uint16_t TTS_PITCH_PARAM = 4;

// Output coding and rate codes of the initialisation record.
constexpr uint16_t TTS_LINEAR_16BIT = 0;
constexpr uint16_t TTS_MULAW_8BIT = 1;
constexpr uint16_t TTS_ALAW_8BIT = 2;
constexpr uint16_t TTS_FREQ_8KHZ = 0;
constexpr uint16_t TTS_FREQ_11KHZ = 1;
constexpr uint16_t TTS_FREQ_22KHZ = 2;

// The text coding of the input: plain text in the ANSI code page.
constexpr uint16_t TTS_INPUT_TEXT = 0;
constexpr uint16_t TTS_CODING_ANSI = 2;

// An index that stands for "use the name".
constexpr uint16_t TTS_USE_NAME = 9999;

// Answers at most cbBufSize bytes of text into pBuffer and their count; any
// status other than TTS_SUCCESS ends the input.
typedef TTSRETVAL (*TTS_SOURCE_CB)(void* pAppData, void* pBuffer, uint32_t cbBufSize, uint32_t* pcbReturned);
// Takes cbDataSize bytes of audio at pData (none on the first call) and
// answers the buffer for the next audio and its size; null stops.
typedef void* (*TTS_DEST_CB)(void* pAppData, uint16_t nOutputType, void* pData, uint32_t cbDataSize,
                             uint32_t* pcbNextSize);
// Engine events (word and sentence marks); the answer is not used.
typedef TTSRETVAL (*TTS_EVENT_CB)(void* pAppData, uint32_t nEvent, const void* pEventData);

// An engine server (TtsCreateEngine, TtsInitialize in the server modes).
struct TTS_SERVER {
  char szAddress[80];
  char szService[80];
  int32_t nPort;
};

// The initialisation record of TtsInitialize.
struct TTS_INIT {
  uint16_t nCallbacks;  // 3
  TTS_SOURCE_CB pfnSource;
  TTS_DEST_CB pfnDest;
  TTS_EVENT_CB pfnEvent;
  uint16_t nLanguage;  // TTS_USE_NAME: szLanguage names it
  const char* szLanguage;
  uint16_t nVoice;  // TTS_USE_NAME: szVoice names it
  const char* szVoice;
  const char* szLibLocation;  // empty in the server modes
  uint16_t nInputType;        // TTS_INPUT_TEXT
  uint16_t nInputCoding;      // TTS_CODING_ANSI
  uint16_t nOutputType;       // TTS_LINEAR_16BIT, TTS_MULAW_8BIT, TTS_ALAW_8BIT
  uint16_t nFrequency;        // TTS_FREQ_8KHZ, TTS_FREQ_11KHZ, TTS_FREQ_22KHZ
};

// One parameter of TtsSetParams / TtsGetParams.
struct TTS_PARAM {
  uint16_t nParam;
  uint16_t nValue;
};

// A user dictionary of TtsLoadUsrDictEx.
struct TTS_USRDICT_DATA {
  const char* szPath;
  uint32_t u32Priority;
};

// One entry of TtsGetG2PDictList: a dictionary list's name.
struct TTS_G2PDICT_ENTRY {
  char szName[128];
};

TTSRETVAL TtsMapSetU32(HTTSMAP hTtsMap, const char* szKey, uint32_t u32Value);
TTSRETVAL TtsMapSetBool(HTTSMAP hTtsMap, const char* szKey, int bValue);
TTSRETVAL TtsMapGetChar(HTTSMAP hTtsMap, const char* szKey, const char** pszValue);
TTSRETVAL TtsMapFreeChar(HTTSMAP hTtsMap, const char* pszValue);
TTSRETVAL TtsMapGetU32(HTTSMAP hTtsMap, const char* szKey, uint32_t* pnValue);
TTSRETVAL TtsMapGetBool(HTTSMAP hTtsMap, const char* szKey, int* pbValue);
TTSRETVAL TtsVectorCreate(HTTSVECTOR* phTtsVector);
TTSRETVAL TtsVectorDestroy(HTTSVECTOR hTtsVector);
TTSRETVAL TtsInitializeEx(HTTSINSTANCE* phTtsInst, HTTSMAP hServer, HTTSMAP hParams, void* lpAppData);
TTSRETVAL TtsSetParams(HTTSINSTANCE tts_handle, const TTS_PARAM* pParams, uint16_t nParams);
TTSRETVAL TtsGetParams(HTTSINSTANCE tts_handle, TTS_PARAM* pParams, uint16_t nParams);
TTSRETVAL TtsProcessEx(HTTSINSTANCE tts_handle, HTTSMAP hInput);
TTSRETVAL TtsLoadUsrDictEx(HTTSINSTANCE hTtsInst, const TTS_USRDICT_DATA* pData, HTTSDCTEG* phDctEg);
TTSRETVAL TtsUnloadUsrDictEx(HTTSINSTANCE hTtsInst, HTTSDCTEG hDctEg);
TTSRETVAL TtsEnableUsrDictEx(HTTSINSTANCE hTtsInst, HTTSDCTEG hDctEg, uint32_t u32Priority);
TTSRETVAL TtsDisableUsrDictEx(HTTSINSTANCE hTtsInst, HTTSDCTEG hDctEg);
TTSRETVAL TtsDisableUsrDictsEx(HTTSINSTANCE hTtsInst);
TTSRETVAL TtsMapCreate(HTTSMAP* phTtsMap);
TTSRETVAL TtsMapDestroy(HTTSMAP hTtsMap);
TTSRETVAL TtsMapSetChar(HTTSMAP hTtsMap, const char* szKey, const char* szValue);
TTSRETVAL TtsCreateEngine(TTS_SERVER* pServer);
TTSRETVAL TtsDisableUsrDict(HTTSINSTANCE hTtsInst, HTTSUSRDICT hUsrDict);
TTSRETVAL TtsEnableUsrDict(HTTSINSTANCE hTtsInst, HTTSUSRDICT hUsrDict);
TTSRETVAL TtsGetParam(HTTSINSTANCE tts_handle, uint16_t nParam, uint16_t* nParamVal);
TTSRETVAL TtsInitialize(HTTSINSTANCE* phTtsInst, TTS_SERVER* pServer, TTS_INIT* pInit, void* lpAppData);
TTSRETVAL TtsLoadUsrDict(TTS_SERVER* pServer, HTTSUSRDICT* phUsrDict, const char* szUsrDict);
TTSRETVAL TtsProcess(HTTSINSTANCE tts_handle);
TTSRETVAL TtsRemoveEngine(TTS_SERVER* pServer);
TTSRETVAL TtsSetParam(HTTSINSTANCE tts_handle, uint16_t nParam, uint16_t nValue);
TTSRETVAL TtsStop(HTTSINSTANCE tts_handle);
TTSRETVAL TtsUninitialize(HTTSINSTANCE tts_handle);
TTSRETVAL TtsUnloadUsrDict(HTTSUSRDICT hUsrDict);
TTSRETVAL TtsLoadG2PDictList(HTTSINSTANCE hTtsInst, uint32_t u32Count, const char* const* pszNames);
TTSRETVAL TtsUnloadG2PDictList(HTTSINSTANCE hTtsInst, uint32_t u32Count, const char* const* pszNames);
TTSRETVAL TtsGetG2PDictTotal(HTTSINSTANCE hTtsInst, uint32_t* pu32Total);
TTSRETVAL TtsGetG2PDictList(HTTSINSTANCE hTtsInst, uint32_t u32Count, TTS_G2PDICT_ENTRY* pEntries,
                            uint32_t* pu32NumRetreived);
}
