// The station-interface library: digital telephone sets on a station board.
#pragma once
#include <cstdint>

extern "C" {

// Completion modes.
constexpr int Enum_SyncMode = 0;
// Functions without an a_eMode parameter, such as si_GetXmtSlot and si_SetEventMask, offer the
// caller no choice between the two modes.
constexpr int Enum_AsyncMode = 1;

struct SI_RINGER {
  int32_t iCadence;
  int32_t iTone;
};

struct SI_VOLUME {
  // si_GetVolume has no parameter of its own for the device, so this field is the only place where
  // a caller can name it, when reading as well as when setting.
  int32_t eDevice;
  int32_t iVolume;
};

struct SI_SENSITIVITY {
  int32_t eDevice;
  int32_t iSensitivity;
};

struct SI_INDICATOR {
  // The indicator is named inside the block, since si_SetIndicator and si_GetIndicator take only
  // the station handle besides it.
  uint32_t ulIndicatorId;
  int32_t eSubIndicator;
  int32_t eState;
  int32_t eColor;
};

struct SI_KEYSTATE {
  uint32_t ulKeyId;
  int32_t eState;
  int32_t iMsDuration;
};

struct SI_SOFTKEYTEXT {
  uint32_t ulKeyId;
  // The length travels beside the pointer because the block holds only the text's address, not the
  // text itself.
  int32_t iLen;
  char* pszText;
};

struct SI_LOCALAUDIOROUTE {
  int32_t eDevice;
  int32_t eMode;
};

struct SI_DISPLAYTEXT {
  int32_t iPage;
  int32_t iRow;
  int32_t iCol;
  uint32_t ulAttribute;
  // With 64-bit pointers, four bytes of padding follow this field: the five 32-bit fields end at
  // 20 and the pointer starts at 24.
  int32_t iLen;
  char* pszText;
};

struct SI_CURSORPOS {
  int32_t iPage;
  int32_t iCurrentRow;
  int32_t iCurrentCol;
};

struct SI_CALLTIMER {
  int32_t eAction;
  int32_t eFormat;
  int32_t eLocation;
  uint32_t ulTimeSec;
};

struct SI_CALLERID {
  // All parts are text held within the block, 4 × 16 + 2 × 64 = 192 bytes. With a terminator, a
  // date or time part has room for 15 characters and a name or number for 63.
  char month[16];
  char day[16];
  char hour[16];
  char minute[16];
  char name[64];
  char number[64];
};

struct SI_PARM {
  int32_t eParameter;
  int32_t iLen;
  // An untyped pointer, so its meaning depends on eParameter and its size has to be given in iLen.
  void* pvData;
};

struct SI_STATIONSTATE {
  int32_t eState;
  int32_t eService;
};

int si_Open(int* a_piHandle, char* a_szDevName, int a_eMode, void* a_pvUserContext);
int si_Close(int a_iHandle);
// The board queries work by name or index, before any station handle exists, and have an error
// pointer of their own besides the return value.
int si_GetChannelCount(char* a_szBoardName, int* a_piNumChannels, int* a_peError);
int si_GetBoardName(int a_iBoardIndex, char* a_szBoardName, int* a_piBoardNameLen, int* a_peError);
int si_GetBoardCount(int* a_piNumBoards, int* a_peError);
int si_GetStationCapabilities(char* a_szDevName, int a_eCapabilities, void* a_pCapBlk, int a_iSize, int* a_peError);
int si_SetEventMask(int a_iHandle, int* a_peEvents, int a_iNumEvents, int a_eEventState);
int si_SetRinger(int a_iHandle, SI_RINGER* a_pRinger, int a_eMode);
int si_GetRinger(int a_iHandle, SI_RINGER* a_pRinger, int a_eMode);
int si_SendAlert(int a_iHandle, int a_eAlertType, int a_eMode);
int si_SetVolume(int a_iHandle, SI_VOLUME* a_pVolume, int a_eMode);
int si_GetVolume(int a_iHandle, SI_VOLUME* a_pVolume, int a_eMode);
int si_SetSensitivity(int a_iHandle, SI_SENSITIVITY* a_pSensitivity, int a_eMode);
int si_GetSensitivity(int a_iHandle, SI_SENSITIVITY* a_pSensitivity, int a_eMode);
int si_SetIndicator(int a_iHandle, SI_INDICATOR* a_pIndicator, int a_eMode);
int si_GetIndicator(int a_iHandle, SI_INDICATOR* a_pIndicator, int a_eMode);
int si_GetKeyState(int a_iHandle, SI_KEYSTATE* a_pKeyState, int a_eMode);
int si_SetSoftKeyText(int a_iHandle, SI_SOFTKEYTEXT* a_pSoftKeyText, int a_eMode);
int si_GetSoftKeyText(int a_iHandle, SI_SOFTKEYTEXT* a_pSoftKeyText, int a_eMode);
int si_SetLocalAudioRoute(int a_iHandle, SI_LOCALAUDIOROUTE* a_pRoute, int a_eMode);
int si_GetLocalAudioRoute(int a_iHandle, SI_LOCALAUDIOROUTE* a_pRoute, int a_eMode);
int si_DisplayClear(int a_iHandle, int a_iPage, int a_iRow, int a_eMode);
int si_SetDisplayActivePage(int a_iHandle, int a_iPage, int a_eMode);
int si_SetDisplayText(int a_iHandle, SI_DISPLAYTEXT* a_pText, int a_eMode);
int si_GetDisplayText(int a_iHandle, SI_DISPLAYTEXT* a_pText, int a_eMode);
int si_GetDisplayCursorPos(int a_iHandle, SI_CURSORPOS* a_pCursorPos, int a_eMode);
int si_SetCallTimer(int a_iHandle, SI_CALLTIMER* a_pCallTimer, int a_eMode);
int si_SetCallerId(int a_iHandle, SI_CALLERID* a_pCallerId, int a_eMode);
int si_SetParm(int a_iHandle, SI_PARM* a_pParm, int a_eMode);
int si_GetParm(int a_iHandle, SI_PARM* a_pParm, int a_eMode);
int si_SetStationState(int a_iHandle, SI_STATIONSTATE* a_pState, int a_eMode);
int si_GetStationState(int a_iHandle, SI_STATIONSTATE* a_pState, int a_eMode);
// The slot comes back as a signed long, while si_Listen takes an unsigned one. Check the return
// value before passing the slot on, as a negative number would turn into a huge one.
int si_GetXmtSlot(int a_iHandle, long* a_plTimeSlot);
int si_Listen(int a_iHandle, unsigned long a_ulTimeSlot, int a_eMode);
int si_UnListen(int a_iHandle, int a_eMode);
}
