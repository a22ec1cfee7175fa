// The conferencing library: boards, conferences and parties.
#pragma once
#include <cstdint>

extern "C" {

// List records of the conference events (parties, events, active talkers).
struct CNF_LIST_INFO {
  uint32_t unVersion;
  uint32_t unCount;
  // The record holds only this pointer, so copying the struct shares the list instead of
  // duplicating it. unCount is the sole bound for reading it: with unCount 3 the valid entries are
  // pList[0] to pList[2].
  uint32_t* pList;
};

struct CNF_PARTY_INFO {
  uint32_t unVersion;
  uint32_t unPartyCount;
  // Entries are signed int, the type cnf_CloseParty takes for a party, whereas the neighbouring
  // lists are uint32_t; code shared between these records has to keep the signedness apart.
  int* pPartyList;
};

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
  // Points to consecutive attribute/value pairs of 8 bytes each, so unAttrCount 2 covers 16 bytes,
  // pAttrList[0] and pAttrList[1].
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

int cnf_AddParty(int cnfdev, CNF_PARTY_INFO* partyinfop, void* pUserInfo);
int cnf_Close(int dev, void* rfu);
int cnf_CloseConference(int cnfdev, void* rfu);
int cnf_CloseParty(int ptydev, void* rfu);
int cnf_DisableEvents(int dev, CNF_EVENT_INFO* eventinfop, void* pUserInfo);
int cnf_EnableEvents(int dev, CNF_EVENT_INFO* eventinfop, void* pUserInfo);
// There is no output parameter for the talkers: the list arrives later in a CNF_LIST_INFO with a
// conference event, so the return value alone does not give the result.
int cnf_GetActiveTalkerList(int cnfdev, void* pUserInfo);
int cnf_GetAttributes(int dev, CNF_ATTR_INFO* attrinfop, void* pUserInfo);
int cnf_GetDeviceCount(int brddev, void* pUserInfo);
int cnf_GetDTMFControl(int brddev, void* pUserInfo);
int cnf_GetErrorInfo(CNF_ERROR_INFO* errorinfop);
int cnf_GetPartyList(int cnfdev, void* pUserInfo);
int cnf_Open(const char* szBrdName, void* rfu, void* pUserInfo);
// Takes the board's handle, while cnf_OpenParty takes the conference's, so the order is board,
// conference, party. All three handles are plain int, and the compiler accepts one passed in place
// of another.
int cnf_OpenConference(int brddev, const char* szCnfName, void* rfu, void* pUserInfo);
int cnf_OpenParty(int cnfdev, const char* szPtyName, void* rfu, void* pUserInfo);
int cnf_RemoveParty(int cnfdev, CNF_PARTY_INFO* partyinfop, void* pUserInfo);
int cnf_SetAttributes(int dev, CNF_ATTR_INFO* attrinfop, void* pUserInfo);
int cnf_SetDTMFControl(int brddev, CNF_DTMF_CONTROL_INFO* dtmfinfop, void* pUserInfo);
// A handle >= 0, or -1.
int cnf_OpenEx(const char* szBrdName, void* rfu, void* pUserInfo, unsigned long mode);
}
