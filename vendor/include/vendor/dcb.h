// The DCB conferencing functions of the digital-interface library.
#pragma once

#include "vendor/msi.h"

extern "C" {

// Events.
constexpr long DCBEV_DIGIT = 0x8096;

// What DCBEV_DIGIT carries: the conference, the member that sent the
// digits (its chan_num and chan_sel) and the digits.
#pragma pack(push, 1)
struct DCB_DIGITS {
  uint8_t dsp;
  int32_t confid;
  int32_t chan_num;
  int32_t chan_sel;
  int32_t rfu;
  char digits[34];
};
#pragma pack(pop)
static_assert(sizeof(DCB_DIGITS) == 51);

// dcb_setdigitmsk actions.
constexpr int CBA_SETMSK = 0;
constexpr int CBA_ADDMSK = 1;
constexpr int CBA_SUBMSK = 2;

// Board parameters.
constexpr int MSG_ACTID = 50;
constexpr int MSG_VOLDIG = 51;
constexpr int MSG_TONECLAMP = 57;

// Error codes of the DCB functions (ATDV_LASTERR).
constexpr long E_MSSYSTEM = 11;
constexpr long E_MSBADCONF = 193;
constexpr long E_MSBADTS = 194;
constexpr long E_MSNORES = 195;
constexpr long E_MSBADPARM = 196;
constexpr long E_MSPARTYIN = 197;

int dcb_remfromconf(int dev, int confID, MS_CDT* cdt);
int dcb_setbrdparm(int dev, int param, void* valuep);
int dcb_setcde(int dev, int confID, MS_CDT* cdt);
int dcb_setdigitmsk(int dev, int confID, unsigned short bitmask, int action);
int dcb_unmonconf(int dev, int confID);
int dcb_open(const char* name, int oflags);
int dcb_tstcom(int dev, unsigned int tmo);
int dcb_tstdat(int dev, unsigned int tmo);
int dcb_close(int dev);
int dcb_addtoconf(int dev, int confID, MS_CDT* cdt);
int dcb_delconf(int dev, int confID);
int dcb_dsprescount(int dev, int* freeResCnt);
int dcb_estconf(int dev, MS_CDT* cdt, int numpty, int confattr, int* confID);
int dcb_evtstatus(int dev, int evttype, int* status);
int dcb_getatibits(int dev, void* bitbuf);
int dcb_getbrdparm(int dev, int param, void* valuep);
int dcb_getcde(int dev, int confID, MS_CDT* cdt);
int dcb_getcnflist(int dev, int confID, int* numParty, MS_CDT* cdt);
int dcb_getdigitmsk(int dev, int confID, unsigned short* bitmaskp);
int dcb_getevt(int dev, void* eblkp, int timeout);
int dcb_gettalkers(int dev, int confID, int* numids, MS_CDT* cdt);
int dcb_monconf(int dev, int confID, long* SCSlot);
}
