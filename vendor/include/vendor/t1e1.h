// The digital-interface library's T1/E1 functions and attributes.
#pragma once

#include "vendor/scbus.h"
#include "vendor/voice.h"

extern "C" {

// Error codes of the digital-interface devices (ATDV_LASTERR).
constexpr long E_DTSYSTEM = 11;
constexpr long E_DTBADPARM = 2;
constexpr long E_DTBADDEV = 4;
// Events of a time slot: a change of its receive signalling bits (the data,
// 16 bits, holds per bit A-D: 0x1 << n it went on, 0x10 << n it changed,
// 0x100 << n it went off; 0x1000 a wink), and the ends of its operations.
constexpr long DTEV_SIG = 0x5A1;
constexpr long DTEV_WINKCPLT = 0x5A2;
constexpr long DTEV_DIALCPLT = 0x5A3;
constexpr long DTEV_MTFCNCPT = 0x5A4;
// Event classes of dt_setevtmsk and its actions.
constexpr int DTG_SIGEVT = 2;
constexpr int DTA_SETMSK = 0;
constexpr int DTA_ADDMSK = 1;
constexpr int DTA_SUBMSK = 2;
// dt_mtfcn: wait for the far end to seize the slot (receive A goes on).
constexpr unsigned char DTMT_WAITCALL = 1;

int ATDT_BDMODE(int dev);
int ATDT_DNLDVER(int dev);
int ATDT_IDLEST(int dev);
int dt_GetDllVersion(unsigned long* dwfileverp, unsigned long* dwprodverp);
int dt_getparm(int dev, unsigned long param, void* valuep);
int ATDT_TSMODE(int dev);
int ATDT_TSSGBIT(int dev);
int dt_close(int dev);
int dt_dial(int dev, char* digstr, unsigned int tmo);
int dt_getctinfo(int dev, CT_DEVINFO* ct_devinfop);
int dt_getevt(int dev, void* eblkp, int timeout);
int dt_getevtmsk(int dev, int event, unsigned short* bitmaskp);
int dt_getxmitslot(int dev, SC_TSINFO* sc_tsinfop);
int dt_listen(int dev, SC_TSINFO* sc_tsinfop);
int dt_mtfcn(int dev, unsigned char function, unsigned int value);
int dt_open(const char* szDTIDev, int oflags);
int dt_route(int dev, int route1, int route2, int route3);
int dt_rundiag(int dev, unsigned int tmo, char* diagnosticBuffer);
int dt_setalrm(int dev, unsigned long mode);
int dt_setevtmsk(int dev, int event, unsigned short bitmask, int action);
int dt_setidle(int dev, unsigned int state);
int dt_setparm(int dev, unsigned long param, void* valuep);
int dt_setsigmod(int dev, unsigned long mode);
int dt_settssig(int dev, unsigned short bitmask, int action);
int dt_settssigsim(int dev, unsigned short bitmask);
int dt_tstcom(int dev, unsigned int tmo);
int dt_tstdat(int dev, unsigned int tmo);
int dt_unlisten(int dev);
int dt_xmitalrm(int dev, unsigned char alrm_type, unsigned int state);
int dt_xmittone(int dev, unsigned int toneflag);
int dt_xmitwink(int dev, unsigned int tmo);
int ATDT_ROMVER(int dev);
int ATDT_STATUS(int dev);
}
