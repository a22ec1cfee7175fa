// The fax library: fax channel records, constants and functions of the
// channel (fx_) and attribute (ATFX_) families.
#pragma once
#include <cstdint>

#include "vendor/voice.h"

extern "C" {

// Kinds of data a transfer entry carries, and its page continuation.
constexpr uint16_t DF_TIFF = 0;
constexpr uint16_t DF_RAW = 1;
constexpr uint16_t DF_ASCII = 3;
constexpr uint16_t DFC_EOP = 0;
constexpr uint16_t DFC_MPS = 2;
constexpr uint16_t DFC_EOM = 4;
constexpr uint16_t DFC_MPG = 6;
constexpr uint16_t DFC_AUTO = 255;
constexpr uint16_t DF_WID1728 = 1728;
constexpr uint16_t DF_WID2048 = 2048;
constexpr uint16_t DF_WID2432 = 2432;
constexpr uint8_t DF_RESLO = 98;
constexpr uint8_t DF_RESHI = 196;
constexpr uint8_t DF_MH = 0;
constexpr uint8_t DF_MMR = 2;

// A fax transfer entry; the io_type kinds and marks are those of DX_IOTT.
struct DF_IOTT {
  long io_offset;
  long io_length;
  char* io_bufferp;
  uint16_t io_type;
  DF_IOTT* io_prevp;
  DF_IOTT* io_nextp;
  uint16_t io_datatype;
  void* io_datap;
  int io_fhandle;
  uint16_t io_phdcont;
  uint16_t io_width;
  uint8_t io_resln;
  uint8_t io_coding;
};

// User I/O routines of a fax send or receive.
struct DF_UIO {
  DX_UIO_READ u_read;
  DX_UIO_WRITE u_write;
  DX_UIO_SEEK u_seek;
};

// Events.
constexpr long TFX_FAXSEND = 0xA1;
constexpr long TFX_FAXRECV = 0xA2;
constexpr long TFX_FAXERROR = 0xA3;
constexpr long TFX_PHASEB = 0xA4;
constexpr long TFX_PHASED = 0xA5;
constexpr long TFX_FONTLOADED = 0xA6;

// Mode bits of fx_sendfax and fx_rcvfax: the phase events wanted, and a
// receive that also turns the line round for polling.
constexpr unsigned long DF_POLL = 0x0002;
constexpr unsigned long DF_PHASEB = 0x0004;
constexpr unsigned long DF_PHASED = 0x0008;

// Directions of fx_initstat.
constexpr int DF_RX = 0;
constexpr int DF_TX = 1;

// The last phase D command (ATFX_PHDCMD): more pages, end of message, end
// of procedure, or end of procedure with the remote asking to be polled.
constexpr long DFS_MPS = 0;
constexpr long DFS_EOM = 1;
constexpr long DFS_EOP = 2;
constexpr long DFS_POLL = 3;

// Fax parameters: ids with bit 0x80000000 are texts (at most 31 characters
// and the terminator, but the second user header), the others 32-bit values.
constexpr unsigned long FC_LOCALID = 0x83000010;
constexpr unsigned long FC_REMOTEID = 0x83000011;
constexpr unsigned long FC_HDRUSER = 0x83000016;
constexpr unsigned long FC_HDRATTRIB = 0x23000017;
constexpr unsigned long FC_HDRUSER2 = 0x93000006;  // second user header: up to 132 characters
constexpr unsigned long FC_TEXTPARM = 0x80000000;

// Error codes of the fax library (ATDV_LASTERR of a fax device).
constexpr long EFX_BADPARM = 259;
constexpr long EFX_BADIOTT = 260;
constexpr long EFX_BADTIF = 261;
constexpr long EFX_NOFAX = 265;
constexpr long EFX_BUSY = 267;
constexpr long EFX_STOPPED = 274;
constexpr long EFX_DISKFULL = 276;

// Attributes.
DF_IOTT* ATFX_BADIOTT(int chdev);
long ATFX_BADPAGE(int chdev);
long ATFX_BADSCANLINES(int chdev);
long ATFX_BSTAT(int chdev);
long ATFX_CHTYPE(int chdev);
long ATFX_ESTAT(int chdev);
char* ATFX_FXVERSION(int chdev);
DF_IOTT* ATFX_LASTIOTT(int chdev);
long ATFX_PGXFER(int chdev);
long ATFX_PHDCMD(int chdev);
long ATFX_PHDRPY(int chdev);
long ATFX_RESLN(int chdev);
long ATFX_RTNPAGES(int chdev);
long ATFX_SCANLINES(int chdev);
long ATFX_SPEED(int chdev);
long ATFX_TERMMSK(int chdev);
long ATFX_TFBADTAG(int chdev);
long ATFX_TFNOTAG(int chdev);
long ATFX_TFPGBASE(int chdev);
long ATFX_WIDTH(int chdev);
long ATFX_CODING(int chdev);
long ATFX_ECM(int chdev);
long ATFX_STATE(int chdev);
long ATFX_TRCOUNT(int chdev);

// Channel functions.
int fx_close(int dev);
int fx_GetDllVersion(unsigned long* dwfileverp, unsigned long* dwprodverp);
int fx_getctinfo(int chdev, CT_DEVINFO* ct_devinfop);
int fx_getparm(int chdev, unsigned long parm, void* valuep);
int fx_getxmitslot(int chdev, SC_TSINFO* sc_tsinfop);
int fx_initstat(int chdev, int dir);
int fx_listen(int chdev, SC_TSINFO* sc_tsinfop);
int fx_loadfont(int chdev, int fontid, unsigned long mode);
int fx_open(const char* faxdevice, int oflag);
int fx_rcvfax(int chdev, const char* faxname, unsigned long flags);
int fx_rcvfax2(int chdev, int fd, unsigned long flags);
int fx_sendfax(int chdev, DF_IOTT* iotp, unsigned long flags);
void fx_setiott(DF_IOTT* iotp, int fhandle, unsigned short datatype, unsigned short phdcont);
int fx_setparm(int chdev, unsigned long parm, void* valuep);
void fx_setuio(DF_UIO uioblk);
int fx_stopch(int chdev, int mode);
int fx_unlisten(int chdev);
}
