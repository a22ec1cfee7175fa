// The MSI station library: stations, conferences and extended connections.
#pragma once

#include "vendor/scbus.h"
#include "vendor/voice.h"

extern "C" {

// A conference member: its channel, what selects it, and its attribute (the
// library puts the listen time slot into the third word).
struct MS_CDT {
  int chan_num;
  // Says how chan_num is to be read: with MSPN_STATION it is a station number on the board, with
  // MSPN_TS an SC-bus time slot.
  int chan_sel;
  // Serves for input and output. Once the library has stored a time slot here, the attribute is
  // gone, so set it again before using the record for another call.
  int chan_attr;
};

constexpr int MSPN_STATION = 0;
constexpr int MSPN_TS = 16;
constexpr int MSPA_NULL = 0;
// The attributes are separate bits, so they combine with OR: MSPA_RO and MSPA_TARIFF together give
// 3.
constexpr int MSPA_RO = 1;
constexpr int MSPA_TARIFF = 2;
constexpr int MSPA_COACH = 8;
constexpr int MSPA_PUPIL = 16;

int ATMS_DNLDVER(int dev);
int ATMS_NUMCHAN(int dev);
int ATMS_STATINFO(int dev, char* info);
int ATMS_TSSGBIT(int dev);
int ms_addtoconf(int dev, int confID, MS_CDT* cdt);
int ms_chgxtder(int dev, int xtdid, MS_CDT* cdt);
int ms_close(int dev);
int ms_delconf(int dev, int confID);
int ms_delxtdcon(int dev, int xtdid);
int ms_dsprescount(int dev, int* resourceCnt);
// Reads numpty records from cdt, so the array must hold at least that many. The id stored in
// confID is what the other conference functions take, until ms_delconf ends the conference.
int ms_estconf(int dev, MS_CDT* cdt, int numpty, int confattr, int* confID);
int ms_estxtdcon(int dev, MS_CDT* cdt, int* pExtConxID);
int ms_genring(int dev, unsigned short len, unsigned short mode);
int ms_genringCallerID(int dev, unsigned short len, unsigned short mode, unsigned short cadid, char* OrgAddress, void* rfu);
int ms_genringex(int dev, unsigned short len, unsigned short mode, unsigned short cadid);
int ms_genziptone(int dev);
int ms_getbrdparm(int dev, int param, void* valuep);
int ms_getcb(int dev, int confID, MS_CDT* cdt, void* parvoid);
int ms_getcde(int dev, int confID, MS_CDT* cdt);
int ms_getcnflist(int dev, int confID, int* numParty, MS_CDT* cdt);
int ms_getctinfo(int dev, CT_DEVINFO* ct_devinfop);
int ms_getevt(int dev, void* eblkp, int timeout);
int ms_getevtmsk(int dev, int event, unsigned short* bitmaskp);
int ms_getxmitslot(int dev, SC_TSINFO* sc_tsinfop);
// Point sc_tsarrayp at an array with room for sc_numts slots first; the record holds no slots
// itself.
int ms_listen(int dev, SC_TSINFO* sc_tsinfop);
int ms_monconf(int dev, int confID, long* pSCListenTS);
int ms_open(const char* dev, int oflags);
int ms_remfromconf(int dev, int confID, MS_CDT* cdt);
int ms_setbrdparm(int dev, int param, void* valuep);
int ms_setcb(int dev, int confID, MS_CDT* cdt, void* parvoid);
int ms_setcde(int dev, int confID, MS_CDT* cdt);
int ms_setevtmsk(int dev, int event, unsigned short bitmask, int action);
int ms_SetMsgWaitInd(int dev, unsigned short state, void* rfu1, void* rfu2);
int ms_setstparm(int dev, int param, void* valuep);
int ms_setvol(int dev, int type, int steps);
int ms_stopfn(int dev, int function);
int ms_tstcom(int dev, unsigned int tmo);
int ms_tstdat(int dev, unsigned int tmo);
int ms_unlisten(int dev);
int ms_unmonconf(int dev, int confID);
}
