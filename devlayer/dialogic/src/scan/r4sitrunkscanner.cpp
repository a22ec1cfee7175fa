// CR4SiTrunkScanner: walks the station-interface boards and writes one
// device entry per station.
#include "velim/r4sitrunkscanner.h"

#include <cstdio>
#include <new>
#include <vector>

#include "vendor/station.h"
#include "velim/errors.h"
#include "velim/profile.h"

// Turns each station that opens into one profile entry, numbered from 0 across the boards by
// m_nextIndex. DoScan takes board names and channel counts from the library, StationScan opens and
// closes the stations, and WriteStation fills the entry in between. The entry carries what
// CR4SiTrunk reads back when it opens the station: device name, audio route, digit mode and the
// need for media. A board query that fails ends the scan with the entries found so far, while an
// entry that cannot be written makes the scan fail.
#define SCANERR() ErrStore("R4SiTrunkScanner", __LINE__)

namespace {
constexpr int kBoardNameSize = 16;
constexpr int kTextSize = 64;
}  // namespace

CR4SiTrunkScanner::~CR4SiTrunkScanner() = default;

bool CR4SiTrunkScanner::DoScan(int, int* devCount) {
  *devCount = 0;
  // Entries are numbered afresh on each scan, so a repeated scan writes to the same indexes again.
  m_nextIndex = 0;
  int boards = 0, error = 0;
  if (si_GetBoardCount(&boards, &error) != 0 || boards <= 0) return true;
  for (int board = 0; board < boards; ++board) {
    char name[kBoardNameSize] = {};
    int length = kBoardNameSize, stations = 0;
    if (si_GetBoardName(board, name, &length, &error) != 0 || si_GetChannelCount(name, &stations, &error) != 0)
      return true;
    int count = 0;
    if (!StationScan(board, stations, &count)) return false;
    *devCount += count;
  }
  return true;
}

// A station that does not open ends its board quietly; every station opened
// here is closed again.
bool CR4SiTrunkScanner::StationScan(int board, int stations, int* count) {
  *count = 0;
  for (int station = 1; station <= stations; ++station) {
    char name[kTextSize];
    // The library counts boards from 0 but station names count them from 1: board 0, station 2 is
    // ssiB1C2.
    std::snprintf(name, sizeof name, "ssiB%dC%d", board + 1, station);
    int handle = -1;
    if (si_Open(&handle, name, Enum_SyncMode, nullptr) != 0) return true;
    // The result is kept until the handle is closed, so a failed write does not leave the station
    // open.
    const bool ok = WriteStation(handle, board + 1, station);
    si_Close(handle);
    if (!ok) return false;
    ++m_nextIndex;
    ++*count;
  }
  return true;
}

bool CR4SiTrunkScanner::WriteStation(int handle, int board, int station) {
  long slot = -1;
  if (si_GetXmtSlot(handle, &slot) != 0) return SCANERR(), ApiErr_(4, ""), false;
  CTechProfile& p = *m_pProfile;
  const TECHTYPE tech = GetTechType();
  const int index = m_nextIndex;
  char dialogic[kTextSize], devName[kTextSize], description[kTextSize];
  std::snprintf(dialogic, sizeof dialogic, "ssiB%dC%d", board, station);
  std::snprintf(devName, sizeof devName, "R4SiTrunkB%dC%d", board, station);
  std::snprintf(description, sizeof description, "SI board %d station %d", board, station);
  int audioDevice = -1, audioMode = -1, parameters = 0;
  // The order of this chain matters: the capability check fills audioDevice, audioMode and
  // parameters, and the writes after it use them. The first step that fails ends the chain and
  // leaves the entry partly written.
  return p.SetDevStr(tech, index, REGID_DialogicDevName, dialogic) && p.SetDevStr(tech, index, REGID_DevName, devName) &&
         p.SetDevStr(tech, index, REGID_Description, description) &&
         p.SetDevInt(tech, index, REGID_BoardIndex, board) && p.SetDevInt(tech, index, REGID_SubDevIndex, station) &&
         SetScBusTimeSlot(p, tech, index, static_cast<int>(slot)) &&
         SetFreeListen(p, tech, index, LISTENBUSTYPE_SC, true) &&
         CheckAudioRouteAndParamCapabilities(dialogic, &audioDevice, &audioMode, &parameters) &&
         p.SetDevInt(tech, index, REGID_R4SiAudioRouteDevice, audioDevice) &&
         p.SetDevInt(tech, index, REGID_R4SiAudioRouteMode, audioMode) &&
         p.SetDevInt(tech, index, REGID_R4SiDigitMode, parameters != 0 ? 1 : -1) &&
         p.SetDevBool(tech, index, REGID_NeedMediaForIncomingCall, m_needMediaForIncomingCall);
}

// Sets the outputs to "none" first (-1, -1 and 0), so a station without audio devices still
// succeeds and gets a route of -1. Only a failed read of the main record or a lack of memory
// returns false.
bool CR4SiTrunkScanner::CheckAudioRouteAndParamCapabilities(const char* station, int* audioDevice, int* audioMode,
                                                           int* parameters) {
  *audioDevice = *audioMode = -1;
  *parameters = 0;
  TSSiCapabilitiesMain main{};
  int error = 0;
  char* name = const_cast<char*>(station);
  if (si_GetStationCapabilities(name, SiCapMain, &main, sizeof main, &error) != 0) return false;
  *parameters = main.eParameters;
  if (main.iNumAudioDevices <= 0) return true;
  std::vector<TSSiCapabilitiesAudioDevice> devices;
  try {
    // The main record gives the number of audio devices, and the table must have room for them all
    // although only the first is used.
    devices.resize(static_cast<size_t>(main.iNumAudioDevices));
  } catch (const std::bad_alloc&) {
    return SCANERR(), Err_(5, "Out of memory, cannot malloc for TSSiCapabilitiesAudioDevice."), false;
  }
  const int size = static_cast<int>(devices.size() * sizeof devices[0]);
  // A table that cannot be read is not an error: the route stays at -1, and CR4SiTrunk warns about
  // it at open. A device with any mode bit set gives mode 1, one with none gives -1.
  if (si_GetStationCapabilities(name, SiCapAudioDevices, devices.data(), size, &error) == 0) {
    *audioDevice = devices[0].eDevice;
    *audioMode = devices[0].eModes != 0 ? 1 : -1;
  }
  return true;
}

// The macros are this source's own; others in its compiler run define theirs.
#undef SCANERR
