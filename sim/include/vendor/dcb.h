// The DCB conferencing functions of the digital-interface library.
#pragma once

#include "vendor/msi.h"

extern "C" {

// Events.
constexpr long DCBEV_DIGIT = 0x8096;

int dcb_remfromconf(int dev, int confID, MS_CDT* cdt);
int dcb_setbrdparm(int dev, int param, void* valuep);
int dcb_setcde(int dev, int confID, MS_CDT* cdt);
// The mask is an unsigned short, so it has room for 16 digit bits; dcb_getdigitmsk needs a
// variable of the same width to write to.
int dcb_setdigitmsk(int dev, int confID, unsigned short bitmask, int action);
int dcb_unmonconf(int dev, int confID);
int dcb_open(const char* name, int oflags);
int dcb_tstcom(int dev, unsigned int tmo);
int dcb_tstdat(int dev, unsigned int tmo);
int dcb_close(int dev);
int dcb_addtoconf(int dev, int confID, MS_CDT* cdt);
int dcb_delconf(int dev, int confID);
int dcb_dsprescount(int dev, int* freeResCnt);
// Here confID is an output, unlike the by-value confID of the other calls, which need the number
// stored through it. cdt carries no length of its own; numpty says how many entries it points to.
int dcb_estconf(int dev, MS_CDT* cdt, int numpty, int confattr, int* confID);
int dcb_evtstatus(int dev, int evttype, int* status);
int dcb_getatibits(int dev, void* bitbuf);
int dcb_getbrdparm(int dev, int param, void* valuep);
int dcb_getcde(int dev, int confID, MS_CDT* cdt);
// No argument tells the library how large the cdt array is, so the caller must provide room for
// every party the conference can hold.
int dcb_getcnflist(int dev, int confID, int* numParty, MS_CDT* cdt);
int dcb_getdigitmsk(int dev, int confID, unsigned short* bitmaskp);
int dcb_getevt(int dev, void* eblkp, int timeout);
int dcb_gettalkers(int dev, int confID, int* numids, MS_CDT* cdt);
int dcb_monconf(int dev, int confID, long* SCSlot);
}
