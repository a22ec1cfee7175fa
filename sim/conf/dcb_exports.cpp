// The DCB conferencing functions of the digital-interface library (libdtimt.so).
#include "board/access.h"
#include "conf/dcb_board.h"

using namespace simboard;

namespace {

// Resolves a handle for the length of one library call. The Access base is built first and
// supplies board; dcb stays null unless the handle belongs to a DCB board or DSP device. In that
// case the error has been set on the handle here, so the functions below need only return -1.
struct DcbCall : Access {
  explicit DcbCall(long h) {
    Device* d = board.devices().Find(h);
    if (d && (d->kind == DeviceKind::DcbBoard || d->kind == DeviceKind::DcbDsp)) {
      dcb = static_cast<DcbBoard*>(d->object);
      // The device's name goes through the same lookup as in dcb_open, here just to fill dsp; the
      // board it returns is dropped because d->object has already given it.
      board.Dcb(board.devices().Name(h), &dsp);
    } else {
      board.devices().SetError(h, E_MSBADPARM, "Invalid DCB device");
    }
  }
  DcbBoard* dcb = nullptr;
  int dsp = 0;
};

}  // namespace

extern "C" {

int dcb_open(const char* name, int) {
  Access a;
  int dsp = 0;
  DcbBoard* b = name ? a.board.Dcb(name, &dsp) : nullptr;
  if (!b) return -1;
  // dsp is 0 when the name is the board's own, so 0 opens a board handle and any other number a
  // DSP handle.
  return static_cast<int>(a.board.devices().Open(name, dsp ? DeviceKind::DcbDsp : DeviceKind::DcbBoard, b));
}

int dcb_close(int dev) {
  DcbCall c(dev);
  if (!c.dcb) return -1;
  c.board.devices().Close(dev);
  return 0;
}

int dcb_estconf(int dev, MS_CDT* cdt, int numpty, int confattr, int* confID) {
  DcbCall c(dev);
  return c.dcb ? c.dcb->Establish(c.dsp, dev, cdt, numpty, confattr, confID) : -1;
}
int dcb_delconf(int dev, int confID) {
  DcbCall c(dev);
  return c.dcb ? c.dcb->Delete(dev, confID) : -1;
}
int dcb_addtoconf(int dev, int confID, MS_CDT* cdt) {
  DcbCall c(dev);
  return c.dcb ? c.dcb->Add(dev, confID, cdt) : -1;
}
int dcb_remfromconf(int dev, int confID, MS_CDT* cdt) {
  DcbCall c(dev);
  return c.dcb ? c.dcb->Remove(dev, confID, cdt) : -1;
}
int dcb_setcde(int dev, int confID, MS_CDT* cdt) {
  DcbCall c(dev);
  return c.dcb ? c.dcb->SetMember(dev, confID, cdt) : -1;
}
int dcb_getcde(int dev, int confID, MS_CDT* cdt) {
  DcbCall c(dev);
  return c.dcb ? c.dcb->GetMember(dev, confID, cdt) : -1;
}
int dcb_getcnflist(int dev, int confID, int* numParty, MS_CDT* cdt) {
  DcbCall c(dev);
  return c.dcb ? c.dcb->List(dev, confID, numParty, cdt, false) : -1;
}
int dcb_gettalkers(int dev, int confID, int* numids, MS_CDT* cdt) {
  DcbCall c(dev);
  // Same path as dcb_getcnflist; the last argument narrows the list to the members who speak.
  return c.dcb ? c.dcb->List(dev, confID, numids, cdt, true) : -1;
}
int dcb_monconf(int dev, int confID, long* SCSlot) {
  DcbCall c(dev);
  return c.dcb ? c.dcb->Monitor(dev, confID, SCSlot, true) : -1;
}
int dcb_unmonconf(int dev, int confID) {
  DcbCall c(dev);
  // No slot is handed back when monitoring ends, hence the null pointer.
  return c.dcb ? c.dcb->Monitor(dev, confID, nullptr, false) : -1;
}
int dcb_setdigitmsk(int dev, int confID, unsigned short bitmask, int action) {
  DcbCall c(dev);
  return c.dcb ? c.dcb->DigitMask(dev, confID, bitmask, action, nullptr) : -1;
}
int dcb_getdigitmsk(int dev, int confID, unsigned short* bitmaskp) {
  DcbCall c(dev);
  // Refused here because a null last argument is what dcb_setdigitmsk passes: with mask 0 and
  // CBA_SETMSK the call would be the very one that sets an empty mask.
  if (c.dcb && !bitmaskp) return c.board.devices().SetError(dev, E_MSBADPARM), -1;
  return c.dcb ? c.dcb->DigitMask(dev, confID, 0, CBA_SETMSK, bitmaskp) : -1;
}
int dcb_dsprescount(int dev, int* freeResCnt) {
  DcbCall c(dev);
  if (!c.dcb) return -1;
  // A handle on the board itself has dsp 0 and so names no DSP whose resources could be counted.
  if (!c.dsp || !freeResCnt) return c.board.devices().SetError(dev, E_MSBADPARM, "Resources are counted per DSP"), -1;
  *freeResCnt = c.dcb->FreeResources(c.dsp);
  return 0;
}
int dcb_setbrdparm(int dev, int param, void* valuep) {
  DcbCall c(dev);
  return c.dcb ? c.dcb->SetParm(dev, param, valuep) : -1;
}
int dcb_getbrdparm(int dev, int param, void* valuep) {
  DcbCall c(dev);
  return c.dcb ? c.dcb->GetParm(dev, param, valuep) : -1;
}
// The DSPs answer their tests at once.
int dcb_tstcom(int dev, unsigned int) {
  // Building DcbCall is the whole test: it finds the device or sets the error.
  DcbCall c(dev);
  return c.dcb ? 0 : -1;
}
int dcb_tstdat(int dev, unsigned int) {
  DcbCall c(dev);
  return c.dcb ? 0 : -1;
}
}
