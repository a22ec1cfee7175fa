// The voice library (libdxxmt.so): channel and board attributes. A failed
// query gives AT_FAILURE (-1) and the handle's last error EDX_BADDEV.
#include "voice/dx_support.h"

using namespace simboard;

namespace {

// Answers attribute queries on a device handle by one of three routes. Channel runs a small
// accessor on the open channel. Override serves the three status values that a scenario can set
// for a handle without an open channel. BoardOf finds the board behind either a board or a channel
// handle, for the attributes that belong to the board. The pointers returned for names lead into
// the board's own data.
constexpr long kAtFailure = -1;
constexpr long kFirmwareVersion = 0x0601;
constexpr long kDeviceBoard = 0x20, kDeviceChannel = 0x21;

// A channel attribute, or the override a scenario gave an unopened handle.
template <class F>
long Channel(int dev, F f) {
  VoiceCall v(dev);
  return v.channel ? f(*v.channel) : kAtFailure;
}

// The member pointer picks the value, so one lookup serves all three queries. A handle that is no
// open voice channel is answered from StatusOverride, without setting an error or giving
// kAtFailure here.
long Override(int dev, long StatusValues::*field) {
  Access a;
  if (Device* d = a.board.devices().Find(dev, DeviceKind::Voice)) {
    auto* ch = static_cast<VoiceChannel*>(d->object);
    // Filled by position, so the order must follow the members of StatusValues.
    StatusValues now{ch->TermMask(), ch->CallProgressResult(), ch->CallProgressError()};
    return now.*field;
  }
  return StatusOverride(dev).*field;
}

// Takes a handle of either kind and tells which it was through *channel: null for a board, the
// channel otherwise. On failure both results are null, so callers must test the returned board
// before they read anything into a null channel.
VoiceBoardInfo* BoardOf(Access& a, int dev, VoiceChannel** channel) {
  Device* d = a.board.devices().Find(dev);
  *channel = nullptr;
  if (d && d->kind == DeviceKind::VoiceBoard) return static_cast<VoiceBoardInfo*>(d->object);
  if (d && d->kind == DeviceKind::Voice) {
    *channel = static_cast<VoiceChannel*>(d->object);
    return a.board.VoiceBoard((*channel)->BoardNumber());
  }
  a.board.devices().SetError(dev, EDX_BADDEV);
  return nullptr;
}

}  // namespace

extern "C" {

// These three go through Override rather than Channel, so that values set by simdx_set_status can
// be read on a handle that was never opened.
long ATDX_TERMMSK(int dev) { return Override(dev, &StatusValues::termMask); }
long ATDX_CPTERM(int dev) { return Override(dev, &StatusValues::cpTerm); }
long ATDX_CPERROR(int dev) { return Override(dev, &StatusValues::cpError); }

long ATDX_STATE(int dev) { return Channel(dev, [](VoiceChannel& c) { return c.State(); }); }
long ATDX_LINEST(int dev) { return Channel(dev, [](VoiceChannel& c) { return c.LineStatus(); }); }
long ATDX_HOOKST(int dev) { return Channel(dev, [](VoiceChannel& c) { return c.HookState(); }); }
long ATDX_RINGCNT(int dev) { return Channel(dev, [](VoiceChannel& c) { return c.RingCount(); }); }
long ATDX_TRCOUNT(int dev) { return Channel(dev, [](VoiceChannel& c) { return c.Transferred(); }); }
long ATDX_BUFDIGS(int dev) { return Channel(dev, [](VoiceChannel& c) { return static_cast<long>(c.BufferedDigits()); }); }
long ATDX_DIGBUFMODE(int dev) { return Channel(dev, [](VoiceChannel& c) { return static_cast<long>(c.DigitBufferMode()); }); }
long ATDX_EVTCNT(int dev) { return Channel(dev, [](VoiceChannel& c) { return c.QueuedEvents(); }); }
long ATDX_TONEID(int dev) { return Channel(dev, [](VoiceChannel& c) { return c.LastToneId(); }); }
long ATDX_CONNTYPE(int dev) { return Channel(dev, [](VoiceChannel& c) { return c.ConnectionType(); }); }
long ATDX_ANSRSIZ(int dev) { return Channel(dev, [](VoiceChannel& c) { return c.AnswerSize(); }); }
long ATDX_CHNUM(int dev) { return Channel(dev, [](VoiceChannel& c) { return static_cast<long>(c.ChannelNumber()); }); }
// The constant still goes through Channel, so a handle without a channel gives -1 and not 0. The
// constant queries below work the same way.
long ATDX_DBMASK(int dev) { return Channel(dev, [](VoiceChannel&) { return 0L; }); }
// Call-analysis measurements the board does not make: no tone id, no
// frequencies, no durations.
long ATDX_CRTNID(int dev) { return Channel(dev, [](VoiceChannel&) { return 0L; }); }
long ATDX_DTNFAIL(int dev) { return Channel(dev, [](VoiceChannel&) { return 0L; }); }
long ATDX_FRQDUR(int dev) { return Channel(dev, [](VoiceChannel&) { return 0L; }); }
long ATDX_FRQDUR2(int dev) { return Channel(dev, [](VoiceChannel&) { return 0L; }); }
long ATDX_FRQDUR3(int dev) { return Channel(dev, [](VoiceChannel&) { return 0L; }); }
long ATDX_FRQHZ(int dev) { return Channel(dev, [](VoiceChannel&) { return 0L; }); }
long ATDX_FRQHZ2(int dev) { return Channel(dev, [](VoiceChannel&) { return 0L; }); }
long ATDX_FRQHZ3(int dev) { return Channel(dev, [](VoiceChannel&) { return 0L; }); }
long ATDX_FRQOUT(int dev) { return Channel(dev, [](VoiceChannel&) { return 0L; }); }
long ATDX_LONGLOW(int dev) { return Channel(dev, [](VoiceChannel&) { return 0L; }); }
long ATDX_SHORTLOW(int dev) { return Channel(dev, [](VoiceChannel&) { return 0L; }); }
// Unlike its constant neighbours this one has a value, the same as ATDX_ANSRSIZ.
long ATDX_SIZEHI(int dev) { return Channel(dev, [](VoiceChannel& c) { return c.AnswerSize(); }); }

// On a channel handle this counts the channels of the whole board it belongs to.
long ATDX_NUMCHAN(int dev) {
  Access a;
  VoiceChannel* ch;
  VoiceBoardInfo* b = BoardOf(a, dev, &ch);
  return b ? static_cast<long>(b->channels.size()) : kAtFailure;
}

// The array belongs to the board, so the caller must not free it. Failure gives a null pointer
// here, not -1.
char** ATDX_CHNAMES(int dev) {
  Access a;
  VoiceChannel* ch;
  VoiceBoardInfo* b = BoardOf(a, dev, &ch);
  return b ? b->namePointers.data() : nullptr;
}

// Gives the board's name even when asked with a channel handle, as a pointer into the board's
// string that the caller must not free.
char* ATDX_BDNAMEP(int dev) {
  Access a;
  VoiceChannel* ch;
  VoiceBoardInfo* b = BoardOf(a, dev, &ch);
  return b ? b->name.data() : nullptr;
}

// Describes the board, so a channel handle gives kDeviceBoard too; ATDX_DEVTYPE is the query that
// tells the two apart.
long ATDX_BDTYPE(int dev) {
  Access a;
  VoiceChannel* ch;
  return BoardOf(a, dev, &ch) ? kDeviceBoard : kAtFailure;
}

long ATDX_DEVTYPE(int dev) {
  Access a;
  VoiceChannel* ch;
  // Must come before the test of ch, which is null for a bad handle as well as for a board.
  if (!BoardOf(a, dev, &ch)) return kAtFailure;
  return ch ? kDeviceChannel : kDeviceBoard;
}

long ATDX_PHYADDR(int dev) {
  Access a;
  VoiceChannel* ch;
  VoiceBoardInfo* b = BoardOf(a, dev, &ch);
  return b ? b->physical : kAtFailure;
}

// The version is the same for every board; BoardOf is called only to refuse bad handles.
long ATDX_FWVER(int dev) {
  Access a;
  VoiceChannel* ch;
  return BoardOf(a, dev, &ch) ? kFirmwareVersion : kAtFailure;
}

long ATDX_PRODUCT(int dev) {
  Access a;
  VoiceChannel* ch;
  return BoardOf(a, dev, &ch) ? kDxProductId : kAtFailure;
}
}
