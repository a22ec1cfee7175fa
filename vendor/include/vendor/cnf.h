// The conferencing library: boards, conferences and parties.
#pragma once
#include <cstdint>

extern "C" {

// List records of the conference events (parties, events, active talkers).
struct CNF_LIST_INFO {
  uint32_t unVersion;
  uint32_t unCount;
  uint32_t* pList;
};

// Has the same shape as CNF_LIST_INFO, two 32-bit words and a pointer, but the entries are signed
// because they are party handles, where -1 can stand for none.
struct CNF_PARTY_INFO {
  uint32_t unVersion;
  uint32_t unPartyCount;
  int* pPartyList;
};

// The entries name the notifications to switch; one record can be used for both cnf_EnableEvents
// and cnf_DisableEvents.
struct CNF_EVENT_INFO {
  uint32_t unVersion;
  uint32_t unEventCount;
  uint32_t* punEventList;
};

struct CNF_ATTR {
  uint32_t unAttribute;
  uint32_t unValue;
};

struct CNF_ATTR_INFO {
  uint32_t unVersion;
  uint32_t unAttrCount;
  CNF_ATTR* pAttrList;
};

struct CNF_ERROR_INFO {
  uint32_t unVersion;
  uint32_t unErrorCode;
  const char* szErrorString;
  const char* szAdditionalInfo;
};

struct CNF_DTMF_CONTROL_INFO {
  uint32_t unVersion;
  int32_t nEnabled;
  uint32_t unVolumeUpDigit;
  uint32_t unVolumeDownDigit;
  uint32_t unVolumeResetDigit;
};

// What the opened events of conferences and parties carry.
struct CNF_OPEN_INFO {
  uint32_t unVersion;
  // In a 64-bit build four bytes of padding precede this pointer, so it sits at offset 8 and the
  // handle at 16. The record must therefore be built with the library's default alignment.
  const char* szDeviceName;
  int nDeviceHandle;
};

// What the device-count event carries.
struct CNF_DEVICE_COUNT_INFO {
  uint32_t unVersion;
  // Free and maximum counts come together, so the number in use is a subtraction: 24 free of 32
  // parties leaves 8 open.
  uint32_t unFreePartyCount;
  uint32_t unMaxPartyCount;
  uint32_t unFreeConfCount;
  uint32_t unMaxConfCount;
};

// What the DTMF notification carries: the party and its digit.
struct CNF_DTMF_EVENT_INFO {
  uint32_t unVersion;
  int nPartyHandle;
  uint32_t unDigit;
};

constexpr uint32_t CNF_LIST_VERSION = 0xC0000;

// Completion events; a failed request gives its event | 0x100.
constexpr long CNFEV_OPEN = 0xC001;
// No completion number has bit 0x100 set, so the failed form stays distinct: 0xC002 | 0x100 is
// 0xC102.
constexpr long CNFEV_OPEN_CONF = 0xC002;
constexpr long CNFEV_OPEN_PARTY = 0xC004;
constexpr long CNFEV_ADD_PARTY = 0xC006;
constexpr long CNFEV_REMOVE_PARTY = 0xC007;
constexpr long CNFEV_GET_ATTRIBUTE = 0xC008;
constexpr long CNFEV_SET_ATTRIBUTE = 0xC009;
constexpr long CNFEV_ENABLE_EVENT = 0xC00A;
constexpr long CNFEV_DISABLE_EVENT = 0xC00B;
constexpr long CNFEV_GET_DTMF_CONTROL = 0xC00C;
constexpr long CNFEV_SET_DTMF_CONTROL = 0xC00D;
constexpr long CNFEV_GET_ACTIVE_TALKER = 0xC00E;
constexpr long CNFEV_GET_PARTY_LIST = 0xC00F;
constexpr long CNFEV_GET_DEVICE_COUNT = 0xC010;
// A handler can clear this bit to find the request that failed: 0xC107 becomes 0xC007,
// CNFEV_REMOVE_PARTY.
constexpr long CNFEV_FAILED = 0x100;
// Notifications, sent while enabled with cnf_EnableEvents.
constexpr long CNFEV_CONF_OPENED = 0xC030;
constexpr long CNFEV_CONF_CLOSED = 0xC031;
constexpr long CNFEV_PARTY_ADDED = 0xC032;
constexpr long CNFEV_PARTY_REMOVED = 0xC033;
constexpr long CNFEV_DTMF_DETECTED = 0xC034;
constexpr long CNFEV_ACTIVE_TALKER = 0xC035;
// Carries the CNFEV_FAILED bit too, though it belongs to no request. Clearing the bit gives
// 0xC000, which matches no completion event, so compare with this value before testing for
// failures.
constexpr long CNFEV_ERROR = 0xC100;

// Error codes (cnf_GetErrorInfo, ATDV_LASTERR).
constexpr uint32_t ECNF_INVALID_DEVICE = 1;
constexpr uint32_t ECNF_INVALID_PARM = 2;
constexpr uint32_t ECNF_NO_RESOURCE = 3;
constexpr uint32_t ECNF_PARTY_IN_CONF = 4;
constexpr uint32_t ECNF_PARTY_NOT_IN_CONF = 5;

// The list can name several parties at once. Completion comes as CNFEV_ADD_PARTY or, on failure,
// as that event with CNFEV_FAILED set.
int cnf_AddParty(int cnfdev, CNF_PARTY_INFO* partyinfop, void* pUserInfo);
int cnf_Close(int dev, void* rfu);
int cnf_CloseConference(int cnfdev, void* rfu);
int cnf_CloseParty(int ptydev, void* rfu);
int cnf_DisableEvents(int dev, CNF_EVENT_INFO* eventinfop, void* pUserInfo);
int cnf_EnableEvents(int dev, CNF_EVENT_INFO* eventinfop, void* pUserInfo);
int cnf_GetActiveTalkerList(int cnfdev, void* pUserInfo);
int cnf_GetAttributes(int dev, CNF_ATTR_INFO* attrinfop, void* pUserInfo);
int cnf_GetDeviceCount(int brddev, void* pUserInfo);
int cnf_GetDTMFControl(int brddev, void* pUserInfo);
int cnf_GetErrorInfo(CNF_ERROR_INFO* errorinfop);
int cnf_GetPartyList(int cnfdev, void* pUserInfo);
int cnf_Open(const char* szBrdName, void* rfu, void* pUserInfo);
int cnf_OpenConference(int brddev, const char* szCnfName, void* rfu, void* pUserInfo);
int cnf_OpenParty(int cnfdev, const char* szPtyName, void* rfu, void* pUserInfo);
int cnf_RemoveParty(int cnfdev, CNF_PARTY_INFO* partyinfop, void* pUserInfo);
int cnf_SetAttributes(int dev, CNF_ATTR_INFO* attrinfop, void* pUserInfo);
// The record holds the enable flag and all three digits, with no mask to pick one. To change a
// single setting, read the others with cnf_GetDTMFControl first and send them back.
int cnf_SetDTMFControl(int brddev, CNF_DTMF_CONTROL_INFO* dtmfinfop, void* pUserInfo);
// A handle >= 0, or -1.
int cnf_OpenEx(const char* szBrdName, void* rfu, void* pUserInfo, unsigned long mode);
}
