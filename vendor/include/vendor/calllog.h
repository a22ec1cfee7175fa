// The call-logging library of the high-impedance monitoring boards.
#pragma once
#include <cstdint>

extern "C" {

// Result flags of a logged message.
constexpr uint32_t ECL_FIRST_MESSAGE = 0x1;
constexpr uint32_t ECL_CONNECT_MESSAGE = 0x2;
constexpr uint32_t ECL_DISCONNECT_MESSAGE = 0x4;
constexpr uint32_t ECL_LAST_MESSAGE = 0x8;
constexpr uint32_t ECL_STATE_HAS_CHANGED = 0x10;
constexpr uint32_t ECL_WRONG_FIRST_MESSAGE = 0x20;
constexpr uint32_t ECL_UNRECOGNIZED_L3MESSAGE = 0x40;
constexpr uint32_t ECL_UNRECOGNIZED_L2FRAME = 0x80;
constexpr uint32_t ECL_L2FRAMES_WERE_LOST = 0x100;
constexpr uint32_t ECL_L2LAYER_WAS_RESTARTED = 0x200;
constexpr uint32_t ECL_OUT_OF_MEMORY = 0x80000000;

// The event data of a call-logging message.
struct CL_EVENTDATA {
  uint32_t event_time;
  uint32_t iResult;
};

// What a CLEV_MESSAGE event carries (its first two words are the result
// flags and the side the message came from: 1 network, 2 user); the
// functions that read a message take it as their CL_EVENTDATA.
struct CL_MESSAGEDATA {
  uint32_t ulResult;
  uint32_t ulSide;
  uint32_t ulMessage;
};

// Events.
constexpr long CLEV_MESSAGE = 0x3001;
constexpr long CLEV_ALARM = 0x3002;
constexpr long CLEV_ERROR = 0x3003;

int cl_GetTransactionDetails(int hCLDev, long* pidTransaction, CL_EVENTDATA* pEventData, long* plReference, int* piSemanticsStateIndex, char* pszSemanticsStateName, int iSize);
int cl_ReleaseTransaction(int hCLDev, long idTransaction);
int cl_SetTransactionUsrAttr(int hCLDev, long idTransaction, void* pUsrAttr);
int cl_GetTransactionUsrAttr(int hCLDev, long idTransaction, void** ppUsrAttr);
int cl_GetMessage(int hCLDev, long* pidMessage, CL_EVENTDATA* pEventData);
// The message's source (1 network side, 2 user side), its name and its trace text.
int cl_GetMessageDetails(int hCLDev, long* pidMessage, CL_EVENTDATA* pEventData, int* piSource, char* pszName, int iNameSize, char* pszTraceText, int iTraceSize);
int cl_GetVariable(int hCLDev, CL_EVENTDATA* pEventData, char* pszVariableName, char* pszVariable, int iSize);
int cl_GetCalling(int hCLDev, CL_EVENTDATA* pEventData, char* pszCalling, int iSize);
int cl_GetCalled(int hCLDev, CL_EVENTDATA* pEventData, char* pszCalled, int iSize);
int cl_GetChannel(int hCLDev, CL_EVENTDATA* pEventData, char* pszChannel, int iSize);
int cl_PeekVariable(int hCLDev, long idTransaction, char* pszVariableName, char* pszVariable, int iSize);
int cl_PeekCalling(int hCLDev, long idTransaction, char* pszCalling, int iSize);
int cl_PeekCalled(int hCLDev, long idTransaction, char* pszCalled, int iSize);
int cl_PeekChannel(int hCLDev, long idTransaction, char* pszChannel, int iSize);
int cl_Close(int hCLDev);
int cl_DecodeTrace(int hCLDev, char* pszFileName);
int cl_Open(long* hCLDev, char* pszDeviceName, void* pUsrAttr);
int cl_SetUsrAttr(int hCLDev, void* pUsrAttr);
// The user attribute set on the device; 0 on success.
int cl_GetUsrAttr(int hCLDev, void** ppUsrAttr);
int cl_StartTrace(int hCLDev, char* pszFileName);
int cl_StopTrace(int hCLDev);
int cl_GetSemanticsStateCount(int hCLDev, int* piSemanticsStateCount);
int cl_GetSemanticsStateName(int hCLDev, int iIndex, char* pszSemanticsStateName, int iSize);
int cl_GetSemanticsStateIndex(int hCLDev, int* piSemanticsStateIndex, char* pszSemanticsStateName);
int cl_GetTransaction(int hCLDev, long* pidTransaction, CL_EVENTDATA* pEventData);
}
