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
// Lies outside the even run 0, 2, 4, 6 of the explicit continuations, so code that tests or
// indexes by that run has to treat it separately.
constexpr uint16_t DFC_AUTO = 255;
constexpr uint16_t DF_WID1728 = 1728;
constexpr uint16_t DF_WID2048 = 2048;
constexpr uint16_t DF_WID2432 = 2432;
constexpr uint8_t DF_RESLO = 98;
// Twice DF_RESLO (2 x 98 = 196) and still within the 255 that the one-byte io_resln can hold; the
// widths above, from 1728 up, need the 16 bits of io_width.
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
  // Entries can be chained in both directions through these links, so inserting or removing one
  // means updating both neighbours. Linked entries must stay in place while the chain is in use,
  // because the links are raw addresses.
  DF_IOTT* io_nextp;
  uint16_t io_datatype;
  void* io_datap;
  int io_fhandle;
  // Holds one of the DFC_ values, which say how the transfer goes on after this entry's data.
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
// Both results are written as unsigned long, which is 8 bytes on 64-bit Linux; passing the address
// of a 32-bit variable through a cast would overwrite the memory next to it.
int fx_GetDllVersion(unsigned long* dwfileverp, unsigned long* dwprodverp);
int fx_getctinfo(int chdev, CT_DEVINFO* ct_devinfop);
int fx_getparm(int chdev, unsigned long parm, void* valuep);
int fx_getxmitslot(int chdev, SC_TSINFO* sc_tsinfop);
int fx_initstat(int chdev, int dir);
int fx_listen(int chdev, SC_TSINFO* sc_tsinfop);
int fx_loadfont(int chdev, int fontid, unsigned long mode);
int fx_open(const char* faxdevice, int oflag);
int fx_rcvfax(int chdev, const char* faxname, unsigned long flags);
// Differs from fx_rcvfax in taking a descriptor that is already open, so the caller decides
// beforehand how the file is created and opened.
int fx_rcvfax2(int chdev, int fd, unsigned long flags);
int fx_sendfax(int chdev, DF_IOTT* iotp, unsigned long flags);
// Returns nothing, so it cannot report a bad argument. Width, resolution and coding have no
// parameter here; a caller that needs particular values sets those fields in the entry after this
// call.
void fx_setiott(DF_IOTT* iotp, int fhandle, unsigned short datatype, unsigned short phdcont);
int fx_setparm(int chdev, unsigned long parm, void* valuep);
// The three routine pointers are passed by value and no channel is named, so the setting cannot be
// aimed at a single channel through this call.
void fx_setuio(DF_UIO uioblk);
int fx_stopch(int chdev, int mode);
int fx_unlisten(int chdev);
}
