// CR4MsTrunkScanner: the stations of the MSI boards.
#include "velim/r4mstrunkscanner.h"

#include <cstdio>
#include <cstring>

#include "vendor/msi.h"
#include "vendor/srl.h"
#include "velim/errors.h"
#include "velim/profile.h"

namespace {

// Walks the MSI boards and writes a profile entry for each station that opens. DoScan finds out
// how many stations a board has, and StationScan opens them one by one, reads their bus slot and
// device family and fills the entry at m_nextIndex. A DM3 station is also tied to its voice
// channel by SetDM3Restrictions, which searches the R4DxMedia entries, so those must be in the
// profile before this scan runs. A board or station that does not open ends its loop without
// failing the scan; a profile write that fails does fail it.
#define SCANERR() ErrStore("R4MsTrunkScanner", __LINE__)

constexpr int kMsTrunkNameSize = 64;
constexpr int kStatInfoSize = 256;
// Stands in for a station count that could not be read; it is high enough that the walk ends at
// the first station that does not open.
constexpr int kUnknownStations = 0x7FFF;
constexpr int kMaxLoopOffWaitMs = 3000;
constexpr int kDm3Family = 5;
constexpr int kProfileNameLimit = 4096;

}  // namespace

CR4MsTrunkScanner::~CR4MsTrunkScanner() = default;

bool CR4MsTrunkScanner::DoScan(int, int* devCount) {
  *devCount = 0;
  int boards = 0;
  if (sr_getboardcnt("MSI", &boards) < 0) return true;
  for (int b = 1; b <= boards; ++b) {
    char name[kMsTrunkNameSize];
    std::snprintf(name, sizeof name, "msiB%d", b);
    const int handle = ms_open(name, 0);
    if (handle < 0) return true;
    char info[kStatInfoSize] = {};
    // The count is one unsigned byte: without the cast, 200 stations could be read as -56 and the
    // board would be skipped.
    const int stations = ATMS_STATINFO(handle, info) < 0 ? kUnknownStations : static_cast<unsigned char>(info[0]);
    if (ms_close(handle) != 0) return SCANERR(), ApiErr_(2, ""), true;
    // StationScan only increments the count, so it has to start at 0 for each board.
    int count = 0;
    if (!StationScan(b, stations, &count)) return false;
    *devCount += count;
  }
  return true;
}

bool CR4MsTrunkScanner::StationScan(int board, int stations, int* count) {
  CTechProfile& p = *m_pProfile;
  const TECHTYPE tech = TECHTYPE_R4MsTrunk;
  for (int s = 1; s <= stations; ++s) {
    char name[kMsTrunkNameSize], description[kMsTrunkNameSize];
    std::snprintf(name, sizeof name, "msiB%dC%d", board, s);
    const int handle = ms_open(name, 0);
    // Running out of stations is the normal end of a board whose count is unknown, so this is
    // success and the entries written so far stay.
    if (handle < 0) return true;
    int32_t slot = -1;
    SC_TSINFO slots{1, &slot};
    if (ms_getxmitslot(handle, &slots) != 0) return SCANERR(), ApiErr_(4, "");
    CT_DEVINFO info{};
    if (ms_getctinfo(handle, &info) != 0) return SCANERR(), ApiErr_(5, "");
    const bool dm3 = info.ct_devfamily == kDm3Family;
    if (ms_close(handle) != 0) return SCANERR(), ApiErr_(6, "");
    std::snprintf(description, sizeof description, "MSI board %d station %d", board, s);
    const int index = m_nextIndex;
    // The board number is stored from 1 but the station number from 0: msiB1C3 becomes BoardIndex
    // 1 and SubDevIndex 2.
    if (!p.SetDevStr(tech, index, REGID_DialogicDevName, name) || !p.SetDevStr(tech, index, REGID_DevName, name) ||
        !p.SetDevStr(tech, index, REGID_Description, description) ||
        !p.SetDevInt(tech, index, REGID_R4MsTrunkMaxLoopOffWait, kMaxLoopOffWaitMs) ||
        !p.SetDevInt(tech, index, REGID_BoardIndex, board) || !p.SetDevInt(tech, index, REGID_SubDevIndex, s - 1) ||
        !SetScBusTimeSlot(p, tech, index, slot) || !SetFreeListen(p, tech, index, LISTENBUSTYPE_SC, true))
      return false;
    char reserved[8] = {};
    std::memcpy(reserved, info.ct_rfu, sizeof info.ct_rfu);
    // The link stores m_nextIndex as this station's index, so it has to be made before the index
    // moves on.
    if (dm3 && !SetDM3Restrictions(name, reserved)) return false;
    if (!p.SetDevBool(tech, index, REGID_IsDM3, dm3)) return false;
    // Index and count move together, and only once the whole entry is written.
    ++m_nextIndex;
    ++*count;
  }
  return true;
}

// A DM3 station may listen only to its own voice channel, which listens to it.
bool CR4MsTrunkScanner::SetDM3Restrictions(const char* station, const char* reserved) {
  CTechProfile& p = *m_pProfile;
  char voice[kMsTrunkNameSize];
  // The station's reserved device info holds the tail of the voice channel's name: "B1C1" gives
  // dxxxB1C1.
  std::snprintf(voice, sizeof voice, "dxxx%.7s", reserved);
  int voices = 0;
  if (!p.GetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, &voices))
    return ErrStore("LinkDM3", __LINE__), Err_(7, "Error linking %s to %s, no R4DxMedia devices", station, voice);
  for (int i = 0; i < voices; ++i) {
    int needed = 0;
    // A call without a buffer asks for the length only; an entry without a name is passed over.
    if (!p.GetDevStr(TECHTYPE_R4DxMedia, i, REGID_DialogicDevName, nullptr, 0, &needed)) continue;
    if (needed >= kProfileNameLimit)
      return ErrStore("LinkDM3", __LINE__),
             Err_(8, "LinkDM3: Profile Name for DxMedia %s [%d]  (MsiStation %s) is too long: %d bytes.", voice, i,
                  station, needed);
    char name[kProfileNameLimit] = {};
    if (!p.GetDevStr(TECHTYPE_R4DxMedia, i, REGID_DialogicDevName, name, sizeof name, &needed) ||
        !std::strstr(name, voice))
      continue;
    int listenType = 0;
    // The voice device must already be marked as a fixed listener, or the pairing is refused and
    // the scan fails.
    if (!p.GetDevInt(TECHTYPE_R4DxMedia, i, REGID_ListenType, &listenType) || listenType != LISTENTYPE_Fixed)
      return ErrStore("LinkDM3", __LINE__),
             Err_(9, "LinkDM3: %s [%d] is not marked fixed in profile (linking MSI trunk %s).", voice, i, station);
    // Both directions are written: the voice device is fixed to this station, and the station may
    // listen to that device alone. The first write that fails skips the rest.
    return p.SetDevInt(TECHTYPE_R4DxMedia, i, REGID_FixedListenTechType, TECHTYPE_R4MsTrunk) &&
           p.SetDevInt(TECHTYPE_R4DxMedia, i, REGID_FixedListenTechIndex, m_nextIndex) &&
           SetCanListenTo(p, TECHTYPE_R4MsTrunk, m_nextIndex, RESTYPE_Media, TECHTYPE_R4DxMedia, i) &&
           SetRestrictedListen(p, TECHTYPE_R4MsTrunk, m_nextIndex, RESTYPE_Media, TECHTYPE_R4DxMedia, i);
  }
  return ErrStore("LinkDM3", __LINE__),
         Err_(10, "Error linking %s to %s, can't find matching voice device in Profile", station, voice);
}

// The macros are this source's own; others in its compiler run define theirs.
#undef SCANERR
