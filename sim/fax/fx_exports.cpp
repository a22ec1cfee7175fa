// The fax library (libfaxmt.so): the fax resources of the voice channels.
#include <cstdio>
#include <cstring>

#include "board/access.h"
#include "fax/fax_resource.h"
#include "voice/channel.h"
#include "voice/file_io.h"

using namespace simboard;

namespace {

constexpr long kAtFailure = -1;
constexpr unsigned long kVersion = 0x00060001;
char kFaxVersion[] = "Simulated fax 6.1";

// Opens each call that takes a fax handle: it looks the handle up and records an error if it is
// not a fax device. Callers must test fax before using it. The board and the lock that Finish
// waits with come from Access.
struct FaxCall : Access {
  explicit FaxCall(long h) {
    Device* d = board.devices().Find(h, DeviceKind::Fax);
    fax = d ? static_cast<FaxResource*>(d->object) : nullptr;
    if (!fax) board.devices().SetError(h, EFX_BADPARM, "Invalid fax device");
  }
  // A synchronous send or receive waits for its end.
  int Finish(int result, unsigned long mode) {
    // A nonzero result means nothing was started, so there is no end to wait for. The start's
    // result is returned in both modes; how the fax ended is read through the attribute functions.
    if (result == 0 && !(mode & EV_ASYNC)) board.WaitFor(lock, [&] { return !fax->Busy(); });
    return result;
  }
  FaxResource* fax = nullptr;
};

// Looks the device up for the ATFX functions and applies f to its resource. A bad handle gives -1,
// including for those attributes that are otherwise constant.
template <class F>
long Attribute(int dev, F f) {
  FaxCall c(dev);
  return c.fax ? f(*c.fax) : kAtFailure;
}

}  // namespace

extern "C" {

// The name is that of a voice channel, and one without a fax resource is refused. The resource
// registered here is the object FaxCall later casts back to FaxResource, so the two must agree on
// the type.
int fx_open(const char* name, int) {
  Access a;
  VoiceChannel* ch = name ? a.board.Channel(name) : nullptr;
  if (!ch || !ch->Fax()) return -1;
  return static_cast<int>(a.board.devices().Open(name, DeviceKind::Fax, ch->Fax()));
}

int fx_close(int dev) {
  Access a;
  // Looking for the fax kind keeps a handle of another kind from being closed here.
  if (!a.board.devices().Find(dev, DeviceKind::Fax)) return -1;
  a.board.devices().Close(dev);
  return 0;
}

int fx_GetDllVersion(unsigned long* dwfileverp, unsigned long* dwprodverp) {
  if (!dwfileverp || !dwprodverp) return -1;
  *dwfileverp = *dwprodverp = kVersion;
  return 0;
}

int fx_getctinfo(int chdev, CT_DEVINFO* info) {
  FaxCall c(chdev);
  if (!c.fax) return -1;
  if (!info) return c.board.devices().SetError(chdev, EFX_BADPARM), -1;
  *info = CT_DEVINFO{};
  info->ct_devfamily = CT_DFD41E;
  info->ct_devmode = CT_DMRESOURCE;
  // The line type is taken from the voice channel, since the fax resource has none of its own.
  info->ct_nettype = c.fax->Channel().Analog() ? CT_NTANALOG : CT_NTT1;
  info->ct_busmode = CT_BMSCBUS;
  return 0;
}

int fx_getxmitslot(int chdev, SC_TSINFO* ts) {
  FaxCall c(chdev);
  if (!c.fax) return -1;
  // The caller provides the array and says in sc_numts how many slots it holds. One slot is
  // written, and the count is set to 1 to match.
  if (!ts || !ts->sc_tsarrayp || ts->sc_numts < 1) return c.board.devices().SetError(chdev, EFX_BADPARM), -1;
  ts->sc_numts = 1;
  ts->sc_tsarrayp[0] = c.fax->Channel().txSlot;
  return 0;
}

int fx_listen(int chdev, SC_TSINFO* ts) {
  FaxCall c(chdev);
  if (!c.fax) return -1;
  if (!ts || !ts->sc_tsarrayp || ts->sc_numts < 1) return c.board.devices().SetError(chdev, EFX_BADPARM), -1;
  // Fax and voice share the channel's bus connection, so this changes what the voice side hears
  // too. Only the first slot of the array is used.
  return c.fax->Channel().Listen(chdev, ts->sc_tsarrayp[0]);
}

int fx_unlisten(int chdev) {
  FaxCall c(chdev);
  if (!c.fax) return -1;
  // Slot -1 stands for no slot.
  c.board.bus().Listen(&c.fax->Channel(), -1);
  return 0;
}

int fx_initstat(int chdev, int dir) {
  FaxCall c(chdev);
  return c.fax ? c.fax->InitStat(chdev, dir) : -1;
}

int fx_sendfax(int chdev, DF_IOTT* iotp, unsigned long flags) {
  FaxCall c(chdev);
  // The same flags go to both steps: Send keeps them for the phase B and phase D events, and
  // Finish looks for EV_ASYNC.
  return c.fax ? c.Finish(c.fax->Send(chdev, iotp, flags), flags) : -1;
}

// The file belongs to the caller and stays open after the receive, unlike the one fx_rcvfax opens.
int fx_rcvfax2(int chdev, int fd, unsigned long flags) {
  FaxCall c(chdev);
  return c.fax ? c.Finish(c.fax->Receive(chdev, fd, flags), flags) : -1;
}

int fx_rcvfax(int chdev, const char* faxname, unsigned long flags) {
  FaxCall c(chdev);
  if (!c.fax) return -1;
  int fd = fileio::Open(faxname, fileio::kRdWr | fileio::kCreat | fileio::kTrunc, 0x180);
  if (fd < 0) return c.board.devices().SetError(chdev, EFX_BADPARM, "The file cannot be created"), -1;
  int r = c.Finish(c.fax->Receive(chdev, fd, flags), flags);
  // After a synchronous receive nothing is running and the file closes at once. An asynchronous
  // one still has to write its pages into it, so End closes it later.
  c.fax->CloseWhenDone(fd);
  return r;
}

int fx_stopch(int chdev, int) {
  FaxCall c(chdev);
  if (!c.fax) return -1;
  // A running transfer ends with a TFX_FAXERROR event and the status EFX_STOPPED; on an idle
  // channel nothing happens.
  c.fax->Stop();
  return 0;
}

int fx_getparm(int chdev, unsigned long parm, void* valuep) {
  FaxCall c(chdev);
  return c.fax ? c.fax->GetParm(chdev, parm, valuep) : -1;
}
int fx_setparm(int chdev, unsigned long parm, void* valuep) {
  FaxCall c(chdev);
  return c.fax ? c.fax->SetParm(chdev, parm, valuep) : -1;
}
int fx_loadfont(int chdev, int fontid, unsigned long mode) {
  FaxCall c(chdev);
  return c.fax ? c.fax->LoadFont(chdev, fontid, mode) : -1;
}

// Prepares a table of one entry that reads a file from offset 0 to its end, which is what the
// length -1 means to ReadText. To use it inside a longer table, the caller has to clear IO_EOT, or
// the walk stops here.
void fx_setiott(DF_IOTT* iotp, int fhandle, unsigned short datatype, unsigned short phdcont) {
  if (!iotp) return;
  *iotp = DF_IOTT{};
  iotp->io_type = IO_DEV | IO_EOT;
  iotp->io_fhandle = fhandle;
  iotp->io_datatype = datatype;
  iotp->io_phdcont = phdcont;
  iotp->io_length = -1;
  iotp->io_width = DF_WID1728;
  iotp->io_resln = DF_RESLO;
}

void fx_setuio(DF_UIO uioblk) {
  Access a;
  // One set of routines serves all channels, and a later call replaces it. Until a read routine is
  // installed, IO_UIO entries fail.
  FaxUserIo() = uioblk;
}

// State knows only sending and receiving, so the idle case is decided here.
long ATFX_STATE(int dev) { return Attribute(dev, [](FaxResource& f) { return f.Busy() ? f.State() : CS_IDLE; }); }
// Grows during a transfer, one page at a time, and goes back to 0 when the next one starts.
long ATFX_PGXFER(int dev) { return Attribute(dev, [](FaxResource& f) { return f.Pages(); }); }
// DFS_POLL appears only when a receive has pages from a sender that asks to be polled; otherwise
// it is DFS_EOP.
long ATFX_PHDCMD(int dev) { return Attribute(dev, [](FaxResource& f) { return f.PhaseD(); }); }
long ATFX_PHDRPY(int dev) { return Attribute(dev, [](FaxResource&) { return 1L; }); }
// 1 after a transfer that ended well, 0 while one runs or after an error.
long ATFX_TERMMSK(int dev) { return Attribute(dev, [](FaxResource& f) { return f.TermMask(); }); }
long ATFX_ESTAT(int dev) { return Attribute(dev, [](FaxResource& f) { return f.ErrorStatus(); }); }
// This and the other fixed values below describe things the simulation does not vary, but the
// handle is still checked.
long ATFX_BSTAT(int dev) { return Attribute(dev, [](FaxResource&) { return 0L; }); }
long ATFX_TRCOUNT(int dev) { return Attribute(dev, [](FaxResource& f) { return f.Transferred(); }); }
long ATFX_RESLN(int dev) { return Attribute(dev, [](FaxResource& f) { return f.Resolution(); }); }
long ATFX_SPEED(int dev) { return Attribute(dev, [](FaxResource&) { return 9600L; }); }
long ATFX_WIDTH(int dev) { return Attribute(dev, [](FaxResource&) { return static_cast<long>(DF_WID1728); }); }
long ATFX_CODING(int dev) { return Attribute(dev, [](FaxResource&) { return static_cast<long>(DF_MH); }); }
long ATFX_ECM(int dev) { return Attribute(dev, [](FaxResource&) { return 0L; }); }
long ATFX_CHTYPE(int dev) { return Attribute(dev, [](FaxResource&) { return 1L; }); }
long ATFX_BADPAGE(int dev) { return Attribute(dev, [](FaxResource&) { return 0L; }); }
long ATFX_BADSCANLINES(int dev) { return Attribute(dev, [](FaxResource&) { return 0L; }); }
long ATFX_SCANLINES(int dev) { return Attribute(dev, [](FaxResource&) { return 0L; }); }
long ATFX_RTNPAGES(int dev) { return Attribute(dev, [](FaxResource&) { return 0L; }); }
long ATFX_TFBADTAG(int dev) { return Attribute(dev, [](FaxResource&) { return 0L; }); }
long ATFX_TFNOTAG(int dev) { return Attribute(dev, [](FaxResource&) { return 0L; }); }
long ATFX_TFPGBASE(int dev) { return Attribute(dev, [](FaxResource&) { return 0L; }); }
// Returns a shared static buffer, which the caller must not free or change.
char* ATFX_FXVERSION(int dev) {
  FaxCall c(dev);
  return c.fax ? kFaxVersion : nullptr;
}
// Points into the table the caller passed to fx_sendfax, and is null before the first send. The
// cast only fits the library's non-const return type.
DF_IOTT* ATFX_LASTIOTT(int dev) {
  FaxCall c(dev);
  return c.fax ? const_cast<DF_IOTT*>(c.fax->LastEntry()) : nullptr;
}
// Null while the error status is 0, so it also goes back to null once fx_initstat has cleared the
// status.
DF_IOTT* ATFX_BADIOTT(int dev) {
  FaxCall c(dev);
  return c.fax && c.fax->ErrorStatus() ? const_cast<DF_IOTT*>(c.fax->LastEntry()) : nullptr;
}
}
