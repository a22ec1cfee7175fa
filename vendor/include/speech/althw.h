// The SpeechWorks hardware layer: call control ("ALTcc.dll"), prompts
// ("ALTprompt.dll") and recording ("ALTrecord.dll") on a board voice channel,
// used by the dialog modules. Our own declarations of the three libraries'
// interfaces, with values the callers leave open chosen once here. One
// declaration per function, each on its own line, every parameter named: the
// wrapper generator reads them.
#pragma once
#include <cstdint>

extern "C" {

typedef int ALThwResult;
constexpr ALThwResult ALThw_ERROR_INVALID_PROMPT = -8;
constexpr ALThwResult ALThw_ERROR_INVALID_TYPE = -7;
constexpr ALThwResult ALThw_ERROR_FILE = -6;
constexpr ALThwResult ALThw_ERROR_DRIVER = -5;
constexpr ALThwResult ALThw_ERROR_OS = -4;
constexpr ALThwResult ALThw_ERROR_BUSY = -3;
constexpr ALThwResult ALThw_ERROR_BAD_PARM = -2;
constexpr ALThwResult ALThw_ERROR_NOMEM = -1;
constexpr ALThwResult ALThw_RESULT_SUCCESS = 0;

// Board events handed to the call-control layer.
constexpr int ALThw_DLGC_DTMF = 0;
constexpr int ALThw_DLGC_HANGUP = 1;

// Events the layers hand to their callbacks: a digit queued after
// ALThwCCRequestOneDTMFEvent (its data points at the digit), the caller hung
// up, the queued prompts played, a recording stopped.
constexpr int ALThw_EVENT_DTMF = 1;
constexpr int ALThw_EVENT_HANGUP = 2;
constexpr int ALThw_EVENT_PROMPT_DONE = 3;
constexpr int ALThw_EVENT_RECORD_DONE = 4;

// The channel a dialog session runs on. The caller fills size, dev and the
// two time slots; the layers' create functions fill their own object.
struct ALThwData {
  uint32_t size;  // sizeof(ALThwData)
  void* cc;
  void* prompt;
  void* record;
  int32_t dev;     // the board voice channel
  int32_t ixslot;  // time slots; 0 for none
  int32_t vxslot;
};

// A layer's event callback: (event, its data, the user data).
typedef void (*ALThwCallback)(int event, void* eventData, void* puserdata);
struct ALThwEventInfo {
  ALThwCallback callback;
  void* puserdata;
};

ALThwResult ALThwCCSetCallback(ALThwData* hwData, const ALThwEventInfo* eventInfo);
ALThwResult ALThwCCGetParam(ALThwData* hwData, const char* type, void* value);
ALThwResult ALThwCCReadOneDTMF(ALThwData* hwData, char* dtmf);
ALThwResult ALThwCCCreate(ALThwData* hwData);
ALThwResult ALThwCCDestroy(ALThwData* hwData);
ALThwResult ALThwCCGetCallback(ALThwData* hwData, ALThwEventInfo* eventInfo);
ALThwResult ALThwCCRequestOneDTMFEvent(ALThwData* hwData);
ALThwResult ALThwDLGCEventNotify(ALThwData* hwData, int eventType, void* peventdata);

ALThwResult ALThwPromptDestroy(ALThwData* hwData);
ALThwResult ALThwPromptFlush(ALThwData* hwData);
ALThwResult ALThwPromptGetCallback(ALThwData* hwData, ALThwEventInfo* eventInfo);
ALThwResult ALThwPromptPlay(ALThwData* hwData);
ALThwResult ALThwPromptQueue(ALThwData* hwData);
ALThwResult ALThwPromptRequestDoneEvent(ALThwData* hwData);
ALThwResult ALThwPromptSetCallback(ALThwData* hwData, const ALThwEventInfo* eventInfo);
ALThwResult ALThwPromptSupported(const char* prompttype, const char* langID, int* supported);
ALThwResult ALThwPromptCreate(ALThwData* hwData);

ALThwResult ALThwRecordCreate(ALThwData* hwData);
ALThwResult ALThwRecordDestroy(ALThwData* hwData);
ALThwResult ALThwRecordGetCallback(ALThwData* hwData, ALThwEventInfo* eventInfo);
ALThwResult ALThwRecordSetCallback(ALThwData* hwData, const ALThwEventInfo* eventInfo);
ALThwResult ALThwRecordGetParam(ALThwData* hwData, const char* type, void* value);
ALThwResult ALThwRecordSetParam(ALThwData* hwData, const char* type, void* value);
ALThwResult ALThwRecordStart(ALThwData* hwData);
ALThwResult ALThwRecordStop(ALThwData* hwData);
}
