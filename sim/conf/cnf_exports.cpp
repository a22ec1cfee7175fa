// The conferencing library (libcnf.so).
#include "board/access.h"
#include "conf/cnf_board.h"

using namespace simboard;

namespace {

// The CNF board behind a handle of the board or of one of its conferences or parties.
CnfBoard* BoardOf(Access& a, long h) {
  // A board handle leads straight to its object. Conference and party handles carry their own
  // objects instead, so their board is found through the device name.
  Device* d = a.board.devices().Find(h);
  if (!d) return nullptr;
  if (d->kind == DeviceKind::CnfBoard) return static_cast<CnfBoard*>(d->object);
  if (d->kind != DeviceKind::CnfConference && d->kind != DeviceKind::CnfParty) return nullptr;
  std::string name = a.board.devices().Name(h);
  // Cuts a generated name back to its board: the search starts at 4 to skip the "cnfB" prefix,
  // whose own letters are not examined, so "cnfB12P3" is cut at index 6 and gives "cnfB12".
  return a.board.Cnf(name.substr(0, name.find_first_of("CP", 4)));
}

template <class F>
int OnBoard(long h, F f) {
  // The access object lives until f has returned, so the board lookup and the request run under
  // the same access. An unknown handle gets its error here and f is not called.
  Access a;
  CnfBoard* b = BoardOf(a, h);
  if (!b) return a.board.devices().SetError(h, ECNF_INVALID_DEVICE, "Invalid device"), -1;
  return f(*b);
}

long Open(const char* name, bool withEvent) {
  // Opening goes by name, as there is no handle yet; a null or unknown name gives -1 with no
  // event.
  Access a;
  CnfBoard* b = name ? a.board.Cnf(name) : nullptr;
  return b ? b->OpenBoard(withEvent) : -1;
}

}  // namespace

extern "C" {

int cnf_OpenEx(const char* name, void*, void*, unsigned long) { return static_cast<int>(Open(name, false)); }
int cnf_Open(const char* name, void*, void*) { return static_cast<int>(Open(name, true)); }
int cnf_Close(int dev, void*) {
  return OnBoard(dev, [&](CnfBoard& b) { return b.Close(dev); });
}
int cnf_OpenConference(int brd, const char* name, void*, void*) {
  return OnBoard(brd, [&](CnfBoard& b) { return static_cast<int>(b.OpenConference(brd, name)); });
}
int cnf_OpenParty(int brd, const char* name, void*, void*) {
  return OnBoard(brd, [&](CnfBoard& b) { return static_cast<int>(b.OpenParty(brd, name)); });
}
int cnf_CloseConference(int dev, void*) {
  return OnBoard(dev, [&](CnfBoard& b) { return b.CloseConference(dev); });
}
int cnf_CloseParty(int dev, void*) {
  return OnBoard(dev, [&](CnfBoard& b) { return b.CloseParty(dev); });
}
// Adding and removing share one method. A result of 0 means the request was taken; a party that
// was refused shows up just in the failed event.
int cnf_AddParty(int dev, CNF_PARTY_INFO* info, void*) {
  return OnBoard(dev, [&](CnfBoard& b) { return b.AddParty(dev, info, true); });
}
int cnf_RemoveParty(int dev, CNF_PARTY_INFO* info, void*) {
  return OnBoard(dev, [&](CnfBoard& b) { return b.AddParty(dev, info, false); });
}
int cnf_GetDeviceCount(int dev, void*) {
  return OnBoard(dev, [&](CnfBoard& b) { return b.DeviceCount(dev); });
}
// Returns no list itself: the handles arrive in an event on the conference.
int cnf_GetActiveTalkerList(int dev, void*) {
  return OnBoard(dev, [&](CnfBoard& b) { return b.ListParties(dev, true); });
}
int cnf_GetPartyList(int dev, void*) {
  return OnBoard(dev, [&](CnfBoard& b) { return b.ListParties(dev, false); });
}
int cnf_EnableEvents(int dev, CNF_EVENT_INFO* info, void*) {
  return OnBoard(dev, [&](CnfBoard& b) { return b.SwitchEvents(dev, info, true); });
}
int cnf_DisableEvents(int dev, CNF_EVENT_INFO* info, void*) {
  return OnBoard(dev, [&](CnfBoard& b) { return b.SwitchEvents(dev, info, false); });
}
// The values are written into the caller's attribute list during the call, so it has to be
// writable and hold the ids to read.
int cnf_GetAttributes(int dev, CNF_ATTR_INFO* info, void*) {
  return OnBoard(dev, [&](CnfBoard& b) { return b.Attributes(dev, info, false); });
}
int cnf_SetAttributes(int dev, CNF_ATTR_INFO* info, void*) {
  return OnBoard(dev, [&](CnfBoard& b) { return b.Attributes(dev, info, true); });
}
int cnf_GetDTMFControl(int dev, void*) {
  return OnBoard(dev, [&](CnfBoard& b) {
    CNF_DTMF_CONTROL_INFO info;
    return b.DtmfControl(dev, &info, false);
  });
}
int cnf_SetDTMFControl(int dev, CNF_DTMF_CONTROL_INFO* info, void*) {
  return OnBoard(dev, [&](CnfBoard& b) { return b.DtmfControl(dev, info, true); });
}
// Must be called on the thread whose request failed, because the error is kept per thread. The
// strings are not the caller's to free.
int cnf_GetErrorInfo(CNF_ERROR_INFO* info) {
  if (!info) return -1;
  CnfLastError(&info->unErrorCode, &info->szErrorString);
  info->szAdditionalInfo = "";
  return 0;
}
}
