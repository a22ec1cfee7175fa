// The board event library (SRL): event queue, handlers and device attributes.
// Our own declarations of the vendor's interface: values the callers leave
// open are chosen once here, records carry this machine's pointer width.
// One declaration per function, each on its own line: the wrapper generator
// reads the prototypes from here.
#pragma once
#include <cstdint>

extern "C" {

// Handler registered for a device and event type; runs with the event current.
typedef long (*SRL_HANDLER)();

constexpr long EV_ANYDEV = -1;
constexpr unsigned long EV_ANYEVT = static_cast<unsigned long>(-1);

// Completion modes of the asynchronous functions of every family.
constexpr int EV_SYNC = 0x0000;
constexpr int EV_ASYNC = 0x8000;

// sr_setparm on SRL_DEVICE selects how handlers run.
constexpr long SRL_DEVICE = 0;
constexpr int SR_MODEID = 5;
constexpr long SR_POLLMODE = 0;  // handlers run inside sr_waitevt
constexpr long SR_SIGMODE = 1;   // handlers run on the library's thread (default)

// The name of one virtual board of a physical board.
struct SRL_BOARD_NAME {
  char name[32];
};

// Device attributes.
const char* ATDV_ERRMSGP(long dev);
long ATDV_IOPORT(long dev);
long ATDV_IRQNUM(long dev);
long ATDV_LASTERR(long dev);
const char* ATDV_NAMEP(long dev);
long ATDV_SUBDEVS(long dev);

// Handlers and events. The event handle 0 is the calling thread's current event.
int sr_dishdlr(long dev, unsigned long evt_type, SRL_HANDLER handler);
int sr_enbhdlr(long dev, unsigned long evt_type, SRL_HANDLER handler);
int sr_getboardcnt(const char* brdname, int* brdcnt);
int sr_GetDllVersion(unsigned long* dwfileverp, unsigned long* dwprodverp);
void* sr_getevtdatap(unsigned long evt_handle);
long sr_getevtdev(unsigned long evt_handle);
long sr_getevtlen(unsigned long evt_handle);
long sr_getevttype(unsigned long evt_handle);
int sr_getparm(long dev, int parm, void* valuep);
int sr_hold();
void sr_NotifyEvent(unsigned long hwnd, unsigned int msg, unsigned int flags);
int sr_putevt(long dev, unsigned long evt_type, long evt_len, void* datap, long err);
int sr_release();
int sr_setparm(long dev, int parm, void* valuep);
// 0 when an event was handled within 'timeout' milliseconds, else -1.
long sr_waitevt(long timeout);
long sr_waitevtEx(long* handlep, int count, long timeout, long* evthp);
// *piNum: the room of 'boards' on entry, the count of virtual boards on return.
int SRLGetVirtualBoardsOnPhysicalBoard(int physical_board, SRL_BOARD_NAME* boards, int* piNum);
void* sr_getUserContext(unsigned long evt_handle);
}
