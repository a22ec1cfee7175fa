// The continuous speech processing library (libecmt.so): echo-cancelled
// streaming and recording of a voice channel, over the board's channels.
// A channel without the feature (see the inventory's Csp key) refuses every
// call with EDX_NOSUPPORT, as a board without the firmware would.
#include "voice/dx_support.h"

using namespace simboard;

namespace {

bool Capable(VoiceCall& v, int chdev) {
  if (!v.channel) return false;
  if (v.channel->CspCapable()) return true;
  v.board.devices().SetError(chdev, EDX_NOSUPPORT, "The channel has no continuous speech processing");
  return false;
}

}  // namespace

extern "C" {

int ec_getparm(int chdev, unsigned long parmNo, void* lpValue) {
  VoiceCall v(chdev);
  if (!Capable(v, chdev)) return -1;
  if (!lpValue) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  long value = 0;
  if (v.channel->CspParameter(chdev, parmNo, &value) != 0) return -1;
  *static_cast<int*>(lpValue) = static_cast<int>(value);
  return 0;
}

int ec_setparm(int chdev, unsigned long parmNo, void* lpValue) {
  VoiceCall v(chdev);
  if (!Capable(v, chdev)) return -1;
  if (!lpValue) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  return v.channel->SetCspParameter(chdev, parmNo, *static_cast<const int*>(lpValue));
}

int ec_stream(int chdev, DV_TPT* tptp, DX_XPB* xpbp, EC_STREAM_CB callback, unsigned short mode) {
  VoiceCall v(chdev);
  if (!Capable(v, chdev)) return -1;
  return v.channel->StartStream(chdev, tptp, xpbp, callback, mode);
}

int ec_stopch(int chdev, unsigned long type, unsigned short mode) {
  VoiceCall v(chdev);
  if (!Capable(v, chdev)) return -1;
  return v.channel->StopStream(chdev, type, mode);
}

// An echo-cancelled recording is a recording of what the channel hears,
// through the handle's own user I/O routines.
int ec_reciottdata(int chdev, DX_IOTT* iottp, DV_TPT* tptp, DX_XPB* xpbp, unsigned short mode) {
  VoiceCall v(chdev);
  if (!Capable(v, chdev)) return -1;
  if (!xpbp) return v.board.devices().SetError(chdev, EDX_XPBPARM), -1;
  const DX_UIO uio = v.device->uioSet ? v.device->uio : DX_UIO{};
  return v.Finish(v.channel->Record(chdev, iottp, tptp, xpbp, mode, nullptr, uio), mode);
}

// The echo-cancelled signal goes out on the channel's own transmit slot.
int ec_getxmitslot(int chdev, SC_TSINFO* sc_tsinfop) {
  VoiceCall v(chdev);
  if (!Capable(v, chdev)) return -1;
  if (!sc_tsinfop || !sc_tsinfop->sc_tsarrayp) return v.board.devices().SetError(chdev, EDX_BADPARM), -1;
  sc_tsinfop->sc_numts = 1;
  sc_tsinfop->sc_tsarrayp[0] = v.channel->txSlot;
  return 0;
}
}
