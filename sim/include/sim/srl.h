// Declarations of the board event library (SRL) and the GlobalCall meta-event
// record, as the device layer uses them. Our own header: records carry native
// sizes (pointers are 64-bit here), values the callers leave open are chosen
// once below.
#pragma once
#include <cstdint>

extern "C" {

// Handler registered for a device and event type; runs with the event current.
typedef long (*SRL_HANDLER)();

constexpr long EV_ANYDEV = -1;
constexpr unsigned long EV_ANYEVT = static_cast<unsigned long>(-1);

// sr_setparm on SRL_DEVICE selects how handlers run.
constexpr long SRL_DEVICE = 0;
constexpr int SR_MODEID = 5;
constexpr long SR_POLLMODE = 0;  // handlers run inside sr_waitevt
constexpr long SR_SIGMODE = 1;   // handlers run on the library's thread (default)

int sr_enbhdlr(long dev, unsigned long type, SRL_HANDLER handler);
int sr_dishdlr(long dev, unsigned long type, SRL_HANDLER handler);
// About the current event of the calling thread (evh 0); -1 / null without one.
long sr_getevtdev(unsigned long evh);
long sr_getevttype(unsigned long evh);
long sr_getevtlen(unsigned long evh);
void* sr_getevtdatap(unsigned long evh);
int sr_setparm(long dev, int parm, long value);
// 0 when an event was handled within 'timeoutMs', else -1.
long sr_waitevt(long timeoutMs);
long ATDV_LASTERR(long dev);
const char* ATDV_NAMEP(long dev);

// GlobalCall event types the layer tells apart.
constexpr long GCEV_MASK = 0x800;
constexpr long GCEV_EXTENSIONCMPLT = 0x868;
constexpr long GCEV_EXTENSION = 0x869;
constexpr long GCEV_REQ_XFER = 0x876;
constexpr long GCEV_INIT_XFER = 0x87D;

struct GC_PARM_BLK {
  uint16_t parm_data_size;
  uint8_t parm_data_buf[1];
};

struct EXTENSIONEVTBLK {
  uint8_t ext_id;
  GC_PARM_BLK parmblk;
};

constexpr int GCLIB_ADDRESS_SIZE = 260;

struct GC_REROUTING_INFO {
  char* rerouting_num;
  char rerouting_addr[GCLIB_ADDRESS_SIZE];
  GC_PARM_BLK* parmblkp;
};

struct METAEVENT {
  long magicno;
  unsigned long flags;
  void* evtdatap;
  long evtlen;
  long evtdev;
  unsigned long evttype;
  long linedev;
  long crn;
  void* extevtdatap;
  void* usrattr;
  int cclibid;
  int rfu1;
};

// Fills 'meta' for the current GlobalCall event; 0 on success.
int gc_GetMetaEvent(METAEVENT* meta);

// Conference-library list records (active talkers, conference event data).
struct CNF_LIST_INFO {
  uint32_t unVersion;
  uint32_t unCount;
  uint32_t* pList;
};
}
