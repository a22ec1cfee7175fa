// The station-interface library: digital telephone sets on a station board.
#pragma once
#include <cstdint>

extern "C" {

// Completion modes.
constexpr int Enum_SyncMode = 0;
// In this mode the outcome arrives later as an SiEv event, so a caller must be ready for both the
// success code and that code plus SiEvFailOffset.
constexpr int Enum_AsyncMode = 1;

struct SI_RINGER {
  int32_t iCadence;
  int32_t iTone;
};

// Passed whole to si_SetVolume and si_GetVolume, but an asynchronous read's completion data starts
// with the volume itself. Reading that data as this record would put the volume in eDevice.
struct SI_VOLUME {
  int32_t eDevice;
  int32_t iVolume;
};

struct SI_SENSITIVITY {
  int32_t eDevice;
  int32_t iSensitivity;
};

// The completion of an indicator read carries this whole record, so ulIndicatorId and
// eSubIndicator tell which of several pending reads has finished.
struct SI_INDICATOR {
  uint32_t ulIndicatorId;
  int32_t eSubIndicator;
  int32_t eState;
  int32_t eColor;
};

// The same record comes with SiEvKeyState and with SiEvGetKeyStateSuccess. Only the event code
// tells a key change from the answer to a read.
struct SI_KEYSTATE {
  uint32_t ulKeyId;
  int32_t eState;
  int32_t iMsDuration;
};

// Holds the address of the text, not the text, so a copy of the record shares the same buffer. The
// buffer must outlive every use of the record.
struct SI_SOFTKEYTEXT {
  uint32_t ulKeyId;
  int32_t iLen;
  char* pszText;
};

struct SI_LOCALAUDIOROUTE {
  int32_t eDevice;
  int32_t eMode;
};

// With 8-byte pointers the five words before iLen and iLen itself take 24 bytes, so pszText sits
// at offset 24 and the record is 32 bytes long.
struct SI_DISPLAYTEXT {
  int32_t iPage;
  int32_t iRow;
  int32_t iCol;
  uint32_t ulAttribute;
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

// The texts lie inside the record, 4 * 16 + 2 * 64 = 192 bytes. A zero-ended name or number
// therefore has room for 63 characters.
struct SI_CALLERID {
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
  void* pvData;
};

struct SI_STATIONSTATE {
  int32_t eState;
  int32_t eService;
};

// Events: a completion's failure is its success plus 30.
constexpr int SiEvSetRingerSuccess = 3;
constexpr int SiEvSendAlertSuccess = 5;
constexpr int SiEvSetVolumeSuccess = 6;
constexpr int SiEvGetVolumeSuccess = 7;
constexpr int SiEvSetSensitivitySuccess = 8;
constexpr int SiEvGetSensitivitySuccess = 9;
constexpr int SiEvSetIndicatorSuccess = 10;
constexpr int SiEvGetKeyStateSuccess = 11;
constexpr int SiEvGetSoftKeyTextSuccess = 12;
constexpr int SiEvSetSoftKeyTextSuccess = 13;
constexpr int SiEvSetLocalAudioRouteSuccess = 14;
constexpr int SiEvGetLocalAudioRouteSuccess = 15;
constexpr int SiEvDisplayClearSuccess = 16;
constexpr int SiEvSetDisplayActivePageSuccess = 17;
constexpr int SiEvSetDisplayTextSuccess = 18;
constexpr int SiEvGetDisplayTextSuccess = 19;
constexpr int SiEvGetDisplayCursorPosSuccess = 20;
constexpr int SiEvSetCallerIdSuccess = 21;
constexpr int SiEvSetParmSuccess = 22;
constexpr int SiEvSetStationStateSuccess = 24;
constexpr int SiEvListenSuccess = 26;
constexpr int SiEvSetCallTimerSuccess = 28;
constexpr int SiEvGetIndicatorSuccess = 29;
// Added to a success code to get its failure: 3 becomes 33 and 29 becomes 59. The named successes
// end at 29, so neither range meets the other or the events from 62 up. A new success code of 32
// would break this, as its failure would be 62, SiEvKeyState.
constexpr int SiEvFailOffset = 30;
constexpr int SiEvKeyState = 62;
constexpr int SiEvDeviceServiceIn = 63;
constexpr int SiEvDeviceServiceOut = 64;

// Key states and the hook-switch key.
constexpr int SiKeyStateDown = 1;
constexpr int SiKeyStateUp = 2;
// Compared with SI_KEYSTATE.ulKeyId, so a hook change arrives as a key event with id 17 and needs
// no event code of its own.
constexpr uint32_t SiKeyHookSwitch = 17;
// The library's marker of a value not given.
constexpr int32_t SiNotGiven = static_cast<int32_t>(0x80000000u);

// Capability kinds of si_GetStationCapabilities.
constexpr int SiCapMain = 1;
constexpr int SiCapKeys = 2;
constexpr int SiCapIndicators = 3;
constexpr int SiCapVolumeDevices = 4;
constexpr int SiCapSensitivityDevices = 5;
constexpr int SiCapAudioDevices = 6;
constexpr int SiCapSoftKeys = 7;

struct TSSiCapabilitiesMain {
  char szType[128];
  char szModel[128];
  int32_t eStationStates;
  int32_t eFunctions1;
  int32_t eFunctions2;
  int32_t iDisplayNumPages, iDisplayNumRows, iDisplayNumCols;
  int32_t eDisplayAttributes, eCallTimerActions, eCallTimerFormats, eCallTimerLocations;
  int32_t iRingerNumCadences, iRingerNumTones;
  int32_t eAlerts;
  // These six counts stand in the same order as the capability kinds 2 to 7, SiCapKeys to
  // SiCapSoftKeys.
  int32_t iNumKeys, iNumIndicators, iNumVolumeDevices, iNumSensitivityDevices, iNumAudioDevices, iNumSoftKeys;
  int32_t eParameters;
};
struct TSSiCapabilitiesKey {
  uint32_t ulKeyId;
  int32_t eStates;
};
struct TSSiCapabilitiesSubIndicator {
  int32_t eSubIndicator;
  int32_t eStates;
  int32_t eColors;
};
struct TSSiCapabilitiesIndicator {
  uint32_t ulIndicatorId;
  int32_t iNumSubIndicators;
  // The array has a fixed four places whatever iNumSubIndicators says, so a loop over it must stop
  // at the count and never pass four.
  TSSiCapabilitiesSubIndicator subIndicators[4];
};
struct TSSiCapabilitiesVolumeDevice {
  int32_t eDevice;
  int32_t iMinVolume;
  int32_t iMaxVolume;
};
struct TSSiCapabilitiesSensitivityDevice {
  int32_t eDevice;
  int32_t iMinSensitivity;
  int32_t iMaxSensitivity;
};
struct TSSiCapabilitiesAudioDevice {
  int32_t eDevice;
  int32_t eModes;
};
struct TSSiCapabilitiesSoftKey {
  int32_t iMaxTextLen;
};
// Stops the build if a field or packing change shifts these two layouts: 2 * 128 + 20 * 4 = 336,
// and 8 + 4 * 12 = 56. The other capability records are not checked here.
static_assert(sizeof(TSSiCapabilitiesMain) == 336 && sizeof(TSSiCapabilitiesIndicator) == 56);

// Completion data: a key-state event and the key-state read carry an
// SI_KEYSTATE, an indicator read an SI_INDICATOR, a cursor read an
// SI_CURSORPOS, a text read the text; the volume, sensitivity and audio-route
// reads carry the value read as their first word.

int si_Open(int* a_piHandle, char* a_szDevName, int a_eMode, void* a_pvUserContext);
int si_Close(int a_iHandle);
int si_GetChannelCount(char* a_szBoardName, int* a_piNumChannels, int* a_peError);
int si_GetBoardName(int a_iBoardIndex, char* a_szBoardName, int* a_piBoardNameLen, int* a_peError);
// Boards are found in steps: this count bounds the index for si_GetBoardName, and the name that
// returns goes to si_GetChannelCount.
int si_GetBoardCount(int* a_piNumBoards, int* a_peError);
// Works on a device name, not a handle. The void pointer hides the record type from the compiler,
// so a_eCapabilities, the block and a_iSize must be changed together.
int si_GetStationCapabilities(char* a_szDevName, int a_eCapabilities, void* a_pCapBlk, int a_iSize, int* a_peError);
// Takes no completion mode and has no completion event, so its return value is the only result.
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
// Writes a long, while si_Listen takes an unsigned long, so the slot needs a conversion between
// the two calls. Two stations hear each other only when each listens to the other's slot, which
// takes two si_Listen calls.
int si_GetXmtSlot(int a_iHandle, long* a_plTimeSlot);
int si_Listen(int a_iHandle, unsigned long a_ulTimeSlot, int a_eMode);
int si_UnListen(int a_iHandle, int a_eMode);
}
