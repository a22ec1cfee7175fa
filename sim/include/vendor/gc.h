// The GlobalCall library: line devices, calls, metaevents and parameter blocks.
#pragma once
#include <cstdint>

#include "vendor/srl.h"

extern "C" {

// Event types the layer tells apart; every GlobalCall event has bit 0x800.
constexpr long GCEV_MASK = 0x800;
constexpr long GCEV_EXTENSION = 0x868;
constexpr long GCEV_EXTENSIONCMPLT = 0x869;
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

int gc_Close(long linedev);
// Fills 'metaeventp' for the current GlobalCall event; 0 on success.
int gc_GetMetaEvent(METAEVENT* metaeventp);
int gc_OpenEx(long* linedevp, const char* devicename, int mode, void* pUsrAttr);
int gc_Start(void* startp);
int gc_Stop();
}
