// The voice library (libdxxmt.so): opening channels and boards, what they
// are, their time slots and their parameters.
#include <cstdio>
#include <cstring>
#include <string>

#include "board/board.h"
#include "line/analog_line.h"
#include "sim/voice_scenario.h"
#include "voice/dx_support.h"

using namespace simboard;

namespace {

// Opens and closes voice boards and channels by name, describes them, connects them to bus time
// slots and stores their parameters. The calls on an open channel look up the handle through
// VoiceCall first, since an error can be recorded only against a device, and then check the
// arguments. The dx_ slot calls act on the voice channel itself, the ag_ ones on the analog line
// attached to it. dx_setparm and dx_getparm accept a board handle as well.
constexpr unsigned long kVersion = 0x00060001;

// Channel name "dxxxB<b>C<c>" or board name "dxxxB<b>": the board and channel (0 for a board).
bool ParseName(const char* name, int* b, int* c) {
  if (!name) return false;
  char tail;
  *c = 0;
  // The extra %c catches trailing text: "dxxxB1C4" converts two items and is taken, "dxxxB1C4x"
  // converts three and is not. Channel numbers start at 1, so "dxxxB1C0" is refused.
  if (std::sscanf(name, "dxxxB%dC%d%c", b, c, &tail) == 2) return *c > 0;
  // Reached with *c still 0 for a plain board name such as "dxxxB1".
  return std::sscanf(name, "dxxxB%d%c", b, &tail) == 1 && std::strchr(name, 'C') == nullptr;
}

// On entry sc_numts tells how many slots the caller's array has room for, or lists.
bool OneSlot(SC_TSINFO* ts) { return ts && ts->sc_numts >= 1 && ts->sc_tsarrayp; }

// Sets no error when the handle is not a board, so that the parameter calls can go on to try it as
// a channel.
VoiceBoardInfo* BoardOf(Access& a, long h) {
  Device* d = a.board.devices().Find(h, DeviceKind::VoiceBoard);
  return d ? static_cast<VoiceBoardInfo*>(d->object) : nullptr;
}

void Describe(const VoiceChannel& ch, const VoiceBoardInfo& b, CT_DEVINFO* info) {
  *info = CT_DEVINFO{};
  info->ct_prodid = kDxProductId;
  // dm3 is tested before digital, so a DM3 board gives CT_DFDM3 either way, while mode and network
  // type below still follow digital.
  info->ct_devfamily = b.dm3 ? CT_DFDM3 : b.digital ? CT_DFD41D : CT_DFD41E;
  info->ct_devmode = b.digital ? CT_DMRESOURCE : CT_DMNETWORK;
  info->ct_nettype = b.digital ? CT_NTT1 : CT_NTANALOG;
  info->ct_busmode = b.peb ? CT_BMPEB : CT_BMSCBUS;
  info->ct_busencoding = CT_BEULAW;
  (void)ch;
}

}  // namespace

namespace simboard {
// One table for the whole process, zeroed at first use. Callers get a reference, so what they
// write applies to each device without a table of its own.
DX_UIO& GlobalUserIo() {
  static DX_UIO uio{};
  return uio;
}
// Returns a copy, so a later change of either table does not reach a caller already holding one.
DX_UIO VoiceCall::UserIo() const { return device && device->uioSet ? device->uio : GlobalUserIo(); }
}  // namespace simboard

extern "C" {

int dx_open(const char* name, int) {
  Access a;
  int b, c;
  // The name is parsed first because b has no value until that succeeds.
  if (!ParseName(name, &b, &c) || !a.board.VoiceBoard(b)) return -1;
  if (c == 0) return static_cast<int>(a.board.devices().Open(name, DeviceKind::VoiceBoard, a.board.VoiceBoard(b)));
  VoiceChannel* ch = a.board.Channel(name);
  return ch ? static_cast<int>(a.board.devices().Open(name, DeviceKind::Voice, ch)) : -1;
}

int dx_close(int dev) {
  Access a;
  Device* d = a.board.devices().Find(dev);
  // Handles of other device kinds are refused and stay open.
  if (!d || (d->kind != DeviceKind::Voice && d->kind != DeviceKind::VoiceBoard)) return -1;
  a.board.devices().Close(dev);
  return 0;
}

// No analog interface (ai) boards are fitted.
int ai_open(const char*) { return -1; }
int ai_close(int) { return -1; }
int ai_getxmitslot(int, SC_TSINFO*) { return -1; }

int dx_GetDllVersion(unsigned long* fileverp, unsigned long* prodverp) {
  if (!fileverp || !prodverp) return -1;
  *fileverp = *prodverp = kVersion;
  return 0;
}

int dx_getctinfo(int chdev, CT_DEVINFO* info) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  if (!info) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  // The description is built from the board's data, so the channels of one board share it.
  Describe(*v.channel, *v.board.VoiceBoard(v.channel->BoardNumber()), info);
  return 0;
}

int ag_getctinfo(int chdev, CT_DEVINFO* info) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  // Same description as dx_getctinfo, but only for a channel with an analog line.
  if (!v.channel->Analog()) return v.board.devices().SetError(chdev, EDX_NOSUPPORT, "The channel has no analog line"), -1;
  if (!info) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  Describe(*v.channel, *v.board.VoiceBoard(v.channel->BoardNumber()), info);
  return 0;
}

int dx_getfeaturelist(int chdev, FEATURE_TABLE* table) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  if (!table) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  *table = FEATURE_TABLE{};
  // Play, record and tone abilities are the same for all channels; only fax and front end depend
  // on the channel asked about.
  table->ft_play = table->ft_record = FT_ADPCM | FT_PCM | FT_ALAW | FT_ULAW | FT_LINEAR | FT_DRT6KHZ | FT_DRT8KHZ | FT_DRT11KHZ;
  table->ft_tone = FT_GTDENABLED | FT_GTGENABLED | FT_CADENCE_TONE;
  table->ft_fax = v.channel->Fax() ? FT_FAX : 0;
  table->ft_front_end = v.channel->Analog() ? FT_ANALOG : 0;
  table->ft_misc = FT_CALLP;
  return 0;
}

int dx_getxmitslot(int chdev, SC_TSINFO* ts) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  if (!OneSlot(ts)) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  if (v.board.VoiceBoard(v.channel->BoardNumber())->peb)
    return v.board.devices().SetError(chdev, EDX_NOSUPPORT, "The channel is on a PEB bus"), -1;
  // Reports one slot, however much room the caller offered.
  ts->sc_numts = 1;
  ts->sc_tsarrayp[0] = v.channel->txSlot;
  return 0;
}
int dx_getxmitslotecr(int chdev, SC_TSINFO* ts) { return dx_getxmitslot(chdev, ts); }

int dx_listen(int chdev, SC_TSINFO* ts) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  if (!OneSlot(ts)) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  return v.channel->Listen(chdev, ts->sc_tsarrayp[0]);
}
int dx_listenecr(int chdev, SC_TSINFO* ts) { return dx_listen(chdev, ts); }
int dx_listenecrex(int chdev, SC_TSINFO* ts, DX_ECRCT*) { return dx_listen(chdev, ts); }

int dx_unlisten(int chdev) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  // Slot -1 means listening to nothing.
  v.board.bus().Listen(v.channel, -1);
  return 0;
}
int dx_unlistenecr(int chdev) { return dx_unlisten(chdev); }

int ag_getxmitslot(int chdev, SC_TSINFO* ts) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  if (!v.channel->Analog()) return v.board.devices().SetError(chdev, EDX_NOSUPPORT, "The channel has no analog line"), -1;
  if (!OneSlot(ts)) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  ts->sc_numts = 1;
  // The line's own transmit slot, distinct from the channel's in dx_getxmitslot. For talk both
  // ways, line and channel each listen to the other's slot.
  ts->sc_tsarrayp[0] = v.channel->Line()->txSlot;
  return 0;
}

int ag_listen(int chdev, SC_TSINFO* ts) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  if (!v.channel->Analog()) return v.board.devices().SetError(chdev, EDX_NOSUPPORT, "The channel has no analog line"), -1;
  // A slot that nobody transmits on is refused, so the line keeps what it was listening to.
  if (!OneSlot(ts) || !v.board.bus().Owner(ts->sc_tsarrayp[0])) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  v.board.bus().Listen(v.channel->Line(), ts->sc_tsarrayp[0]);
  return 0;
}

int ag_unlisten(int chdev) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  if (!v.channel->Analog()) return v.board.devices().SetError(chdev, EDX_NOSUPPORT, "The channel has no analog line"), -1;
  v.board.bus().Listen(v.channel->Line(), -1);
  return 0;
}

// Routing of the older bus: these boards route over the SC bus only.
int dx_route(int chdev, int, int) {
  Access a;
  a.board.devices().SetError(chdev, EDX_NOSUPPORT, "The board routes over the SC bus");
  return -1;
}
int dx_routerxtx(int chdev, int, int, int) { return dx_route(chdev, 0, 0); }

int dx_setparm(int dev, unsigned long parm, void* valuep) {
  Access a;
  if (!valuep) return a.board.devices().SetError(dev, EDX_BADPARM), -1;
  // Exactly four bytes are read, and memcpy lets valuep have any alignment.
  int32_t value;  // parameters are int-sized
  std::memcpy(&value, valuep, sizeof value);
  // Boards are tried first. For a channel, VoiceCall is then made while Access a still exists, so
  // the two must be able to nest.
  if (VoiceBoardInfo* b = BoardOf(a, dev)) return b->parameters[parm] = value, 0;
  VoiceCall v(dev);
  if (!v.channel) return -1;
  v.channel->SetParameter(parm, value);
  return 0;
}

int dx_getparm(int dev, unsigned long parm, void* valuep) {
  Access a;
  if (!valuep) return a.board.devices().SetError(dev, EDX_BADPARM), -1;
  int32_t value;
  if (VoiceBoardInfo* b = BoardOf(a, dev)) {
    value = static_cast<int32_t>(b->parameters[parm]);
  } else {
    VoiceCall v(dev);
    if (!v.channel) return -1;
    value = static_cast<int32_t>(v.channel->Parameter(parm));
  }
  // Writes four bytes only: a caller passing a 64-bit variable finds its other half unchanged.
  std::memcpy(valuep, &value, sizeof value);
  return 0;
}

int dx_setchxfercnt(int chdev, int bufsize_index) {
  VoiceCall v(chdev);
  if (!v.channel) return -1;
  // Only the range is checked, 0 to 3; the index is not stored.
  if (bufsize_index < 0 || bufsize_index > 3) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  return 0;
}

void simdx_set_status(long dev, long termmsk, long cpterm, long cperror) {
  Access a;
  Device* d = a.board.devices().Find(dev, DeviceKind::Voice);
  // An open channel takes the values itself. For other handles they are kept by number, where the
  // status queries such as ATDX_TERMMSK find them as long as no voice channel is open under that
  // handle.
  if (d) static_cast<VoiceChannel*>(d->object)->SetStatus(termmsk, cpterm, cperror);
  else StatusOverride(dev) = {termmsk, cpterm, cperror};
}
}
