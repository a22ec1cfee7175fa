// CR4GcTrunkScanner: the BRI stations, IP boards and SS7 trunks of the
// call-control library, one trunk entry per channel.
#include <strings.h>

#include <cstdio>
#include <string>

#include "vendor/gc.h"
#include "vendor/t1e1.h"
#include "vendorapi/wrappers.h"
#include "velim/errors.h"
#include "velim/profile.h"
#include "velim/r4gctrunkscanner.h"

namespace {

// Writes trunk entries for three kinds of line, which share m_entry and m_index. For each channel,
// PrepareEntry resets m_entry, the device name and protocol are filled in, and the line is opened
// to read its transmit slot; only then does SetProfileFeatures run. Settings of one kind are
// written to the same index afterwards, so m_index moves on only as the last step of a channel.
#define BRIERR() ErrStore("R4GcBRIScannerHelper", __LINE__)
#define IPERR() ErrStore("R4GcIPScannerHelper", __LINE__)
#define SS7ERR() ErrStore("R4GcSS7ScannerHelper", __LINE__)

// The probe loop stops below this number, so it tries 63999 boards at most.
constexpr int kMaxIpBoards = 64000;
// Ends the channel loop with an error should the opens never fail.
constexpr int kMaxDkChannels = 64000;
constexpr int kIpOpenSize = 128;

// Closes the scan's line device on every way out.
struct ScanLine {
  // -1 means nothing to close. Code that closes the line itself has to put -1 back, or the
  // destructor closes it a second time.
  long handle = -1;
  ~ScanLine() {
    if (handle >= 0) gc_Close(handle);
  }
};

// The BRI entries of a station's channel: its D channel's settings.
struct BriInt {
  REGID id;
  int value;
};
// Written by SetBRIEntries with the same values for each BRI channel; nothing here is read from
// the station.
constexpr BriInt kBriInts[] = {
    {REGID_R4GcBriSwitchType, 128}, {REGID_R4GcBriSwitchSide, 0},  {REGID_R4GcBriNumEndPoints, 8},
    {REGID_R4GcBriFeatureMaskA, 0}, {REGID_R4GcBriFixedTEIValue, 0}, {REGID_R4GcBriTimer302, 0},
    {REGID_R4GcBriTimer303, 0},     {REGID_R4GcBriTimer304, 0},    {REGID_R4GcBriTimer305, 0},
    {REGID_R4GcBriTimer306, 0},     {REGID_R4GcBriTimer308, 0},    {REGID_R4GcBriTimer309, 0},
    {REGID_R4GcBriTimer310, 0},     {REGID_R4GcBriTimer312, 0},    {REGID_R4GcBriTimer313, 0},
    {REGID_R4GcBriTimer318, 0},     {REGID_R4GcBriTimer319, 0},    {REGID_R4GcBriTimer322, 0}};
constexpr REGID kBriTrue[] = {REGID_R4GcIsBri, REGID_R4GcBriL2Access, REGID_R4GcBriAutoTEIAssignment,
                              REGID_R4GcBriAutoInitFlag};

// The make-call block's values, opened with the device: a number, or a
// text when 'text' is set.
struct AutoOpen {
  REGID id;
  int value;
  bool text;
};
// Rows marked as text are written as an empty string, and their number is not used.
constexpr AutoOpen kBriAutoOpen[] = {
    {REGID_R4GcMKBXferCap, 0, false},           {REGID_R4GcMKBXferMode, 0, false},
    {REGID_R4GcMKBXferRate, 16, false},         {REGID_R4GcMKBUsrL1Protocol, 2, false},
    {REGID_R4GcMKBUsrRate, 255, false},         {REGID_R4GcMKBDestNumType, 4, false},
    {REGID_R4GcMKBDestNumPlan, 1, false},       {REGID_R4GcMKBDestSubNumType, 255, false},
    {REGID_R4GcMKBDestSubNumPlan, 255, false},  {REGID_R4GcMKBDestSubPhoneNr, 0, true},
    {REGID_R4GcMKBOrigNumType, 0, false},       {REGID_R4GcMKBOrigNumPlan, 0, false},
    {REGID_R4GcMKBOrigPhoneNr, 0, true},        {REGID_R4GcMKBOrigSubNumType, 255, false},
    {REGID_R4GcMKBOrigSubNumPlan, 255, false},  {REGID_R4GcMKBOrigSubPhoneNr, 0, true},
    {REGID_R4GcMKBFacilityFeatureService, 255, false}, {REGID_R4GcMKBFacilityCodingValue, 255, false},
    {REGID_R4GcMKBCompletionPoint, 255, false}};

// A line device opened for the scan; false after the report of the unit's
// 'apiCode' (the open failed) or 'badCode' (no handle came back).
bool OpenForScan(const char* unit, int apiCode, int badCode, const char* open, ScanLine* line) {
  // The handle goes back to -1 so that ScanLine does not close whatever a failed open left in it.
  if (gc_OpenEx(&line->handle, open, 0, nullptr) != 0)
    return line->handle = -1, ErrStore(unit, __LINE__), ApiErr_(apiCode, ""), false;
  if (line->handle < 0)
    return ErrStore(unit, __LINE__), Err_(badCode, "Bad linedev %ld returned from gc_OpenEx on %s", line->handle, open),
           false;
  return true;
}

}  // namespace

// Fills in the settings that depend only on the kind of line. Starting from a fresh Entry keeps
// the previous channel's name and slot from leaking into this one; canGetLineDevState alone is
// carried over.
void CR4GcTrunkScanner::PrepareEntry(Column column, int board, int channel) {
  const bool canGet = m_entry.canGetLineDevState;
  m_entry = Entry{};
  m_entry.canGetLineDevState = canGet;
  m_entry.board = board;
  m_entry.subDev = channel;
  const bool bri = column == Column::Bri, ip = column == Column::Ip, ss7 = column == Column::Ss7;
  // Only SS7 lines need dial and incoming handling and attach support, and only they lack ANI and
  // DNIS. Only BRI lines use the make-call block.
  m_entry.needDial = m_entry.needIncoming = ss7;
  m_entry.needCPA = !bri;
  m_entry.useMakeCallBlock = bri;
  m_entry.aniSupported = m_entry.dnisSupported = !ss7;
  m_entry.useGcListen = !bri;
  m_entry.attachSupported = m_entry.ignoreAttachDelTones = ss7;
  m_entry.sigInfoBufCountZero = !ip;
}

// Takes a board number from 0, while the device names count from 1: board 0 gives briS1T1 and
// briS1T2.
bool CR4GcTrunkScanner::ScanBRIBoard(int board, int* count) {
  *count = 0;
  if (!ScanBRIChannel(board + 1, 1) || !ScanBRIChannel(board + 1, 2)) return false;
  *count = 2;
  return true;
}

bool CR4GcTrunkScanner::ScanBRIChannel(int board, int channel) {
  PrepareEntry(Column::Bri, board, channel);
  std::snprintf(m_entry.devName, sizeof m_entry.devName, "briS%dT%d", board, channel);
  std::snprintf(m_entry.protocol, sizeof m_entry.protocol, "ISDN");
  // The order matters: the slot is read into m_entry first, and the BRI settings go to the index
  // used for this channel, so the increment has to wait for all three.
  if (!SetBRIHandleDependentEntries() || !SetProfileFeatures() || !SetBRIEntries()) return false;
  ++m_index;
  return true;
}

bool CR4GcTrunkScanner::SetBRIHandleDependentEntries() {
  // For station 1, channel 2 this is :N_briS1T2:P_ISDN.
  const std::string open = std::string(":N_") + m_entry.devName + ":P_" + m_entry.protocol;
  ScanLine line;
  if (!OpenForScan("R4GcBRIScannerHelper", 1, 2, open.c_str(), &line)) return false;
  int network = -1;
  // The network device is asked for in two ways, and the error is reported only when both fail.
  if (gc_GetResourceH(line.handle, &network, GC_NETWORKDEVICE) != 0 || network < 0) {
    network = -1;
    if (gc_GetNetworkH(line.handle, &network) != 0 || network < 0) return BRIERR(), ApiErr_(3, ""), false;
  }
  // The slot is read while the line is open; ScanLine closes it after the return value is worked
  // out.
  return GetDtiXmitSlot(network, &m_entry.transmitSlot);
}

bool CR4GcTrunkScanner::SetBRIEntries() {
  CTechProfile& p = *m_pProfile;
  const TECHTYPE t = TECHTYPE_R4GcTrunk;
  for (REGID id : kBriTrue)
    if (!p.SetDevBool(t, m_index, id, true)) return false;
  for (const BriInt& e : kBriInts)
    if (!p.SetDevInt(t, m_index, e.id, e.value)) return false;
  if (!p.SetDevStr(t, m_index, REGID_R4GcBriSPID, "")) return false;
  for (const AutoOpen& e : kBriAutoOpen)
    if (!(e.text ? p.SetDevAutoOpenStr(t, m_index, e.id, "") : p.SetDevAutoOpenInt(t, m_index, e.id, e.value)))
      return false;
  return p.SetDevBool(t, m_index, REGID_R4GcBriTimersOnlyConfig, false);
}

// When board 1 opens with the H.323 protocol, the runtime library's board count is used. Otherwise
// boards are counted by opening them in turn.
bool CR4GcTrunkScanner::GetIPBoardCount(int* count) {
  *count = 0;
  long linedev = -1;
  if (gc_OpenEx(&linedev, ":P_H323_NTSC:N_iptB1", 0, nullptr) == 0 && linedev >= 0) {
    gc_Close(linedev);
    return sr_getboardcnt("IPT", count) == 0;
  }
  char open[kIpOpenSize];
  for (int b = 1; b < kMaxIpBoards; ++b) {
    std::snprintf(open, sizeof open, ":P_IP:N_iptB%d", b);
    linedev = -1;
    // The first board that does not open ends the count, so numbers have to be without gaps: if 1
    // and 2 open and 3 does not, the count is 2.
    if (gc_OpenEx(&linedev, open, 0, nullptr) != 0 || linedev < 0) break;
    gc_Close(linedev);
    *count = b;
  }
  return true;
}

bool CR4GcTrunkScanner::ScanIPBoard(int board, int* count) {
  *count = 0;
  // These flags hold for one board and steer ScanIPChannel, so they are cleared before the board
  // is probed.
  m_dm3 = m_mediaPath = false;
  char open[kIpOpenSize];
  std::snprintf(open, sizeof open, ":P_H323_NTSC:N_iptB%d", board + 1);
  ScanLine probe;
  // The H.323 name is tried first; if it does not open, the media device of the same board is, and
  // m_mediaPath records that choice for the channels.
  if (gc_OpenEx(&probe.handle, open, 0, nullptr) != 0 || probe.handle < 0) {
    probe.handle = -1;
    std::snprintf(open, sizeof open, ":M_ipmB%d", board + 1);
    if (gc_OpenEx(&probe.handle, open, 0, nullptr) != 0) return probe.handle = -1, false;
    if (probe.handle < 0)
      return IPERR(), Err_(2, "Bad linedev %ld returned from gc_OpenEx on %s", probe.handle, open), false;
    m_mediaPath = true;
  }
  if (m_mediaPath) m_dm3 = IsDm3BoardPresent();
  const int channels = static_cast<int>(ATDV_SUBDEVS(probe.handle));
  // The channel count has to be read before this close. The probe is then gone before the channels
  // open lines of their own.
  gc_Close(probe.handle);
  probe.handle = -1;
  // Catches both the library's negative error value and a board without channels.
  if (channels < 1) return IPERR(), ApiErr_(9, ""), false;
  for (int c = 1; c <= channels; ++c)
    if (!ScanIPChannel(board, c)) return false;
  *count = channels;
  return true;
}

// The board number comes from 0 and is raised by one for names and entries: board 0, channel 3 is
// iptB1T3. On the media path the channel's media device is added to the name.
bool CR4GcTrunkScanner::ScanIPChannel(int board, int channel) {
  PrepareEntry(Column::Ip, board + 1, channel);
  if (m_mediaPath) {
    std::snprintf(m_entry.devName, sizeof m_entry.devName, "iptB%dT%d:M_ipmB%dC%d", board + 1, channel, board + 1,
                  channel);
    std::snprintf(m_entry.protocol, sizeof m_entry.protocol, "IP");
  } else {
    std::snprintf(m_entry.devName, sizeof m_entry.devName, "iptB%dT%d", board + 1, channel);
    std::snprintf(m_entry.protocol, sizeof m_entry.protocol, "H323_NTSC");
  }
  if (!SetIPHandleDependentEntries() || !SetProfileFeatures()) return false;
  CTechProfile& p = *m_pProfile;
  const TECHTYPE t = TECHTYPE_R4GcTrunk;
  p.SetDevBool(t, m_index, REGID_R4GcUseDxDialCPA, true);
  if (!p.SetDevBool(t, m_index, REGID_R4GcUseExFunctions, m_mediaPath) ||
      !p.SetDevBool(t, m_index, REGID_R4GcIpManualModeRequired, false))
    return false;
  // Links to the entry at m_index, so it has to run before the increment. Its result is not used:
  // a trunk that finds no voice channel is still entered.
  if (!m_dm3) LinkAvailableDM3MediaToThisTrunk(m_entry.devName);
  if (!p.SetDevInt(t, m_index, REGID_R4GcTransferAPIType, m_mediaPath ? 1 : 0)) return false;
  ++m_index;
  return true;
}

bool CR4GcTrunkScanner::SetIPHandleDependentEntries() {
  const std::string open = std::string(m_mediaPath ? ":M_" : ":N_") + m_entry.devName + ":P_" + m_entry.protocol;
  ScanLine line;
  if (!OpenForScan("R4GcIPScannerHelper", 4, 5, open.c_str(), &line)) return false;
  return GetGcXmitSlot(line.handle, &m_entry.transmitSlot);
}

// A voice channel that listens to no trunk yet is restricted to this one;
// one restricted to call-control trunks may listen to this one as well.
bool CR4GcTrunkScanner::LinkAvailableDM3MediaToThisTrunk(const char* device) {
  CTechProfile voices;
  const TECHTYPE v = TECHTYPE_R4DxMedia;
  bool exists = false;
  // CdTech and CdDev choose the place in the profile that the calls without a technology or index
  // then read, so each must come before its reads.
  if (!voices.CdTech(v) || !voices.IdExists(REGID_DevCount, &exists)) return false;
  if (!exists) return IPERR(), Err_(6, "No R4DxMedia devices, can't link to %s", device), false;
  int count = 0;
  if (!voices.GetInt(REGID_DevCount, &count)) return false;
  for (int i = 0; i < count; ++i) {
    bool restricted = false, canListen = false;
    if (!voices.CdDev(v, i) || !voices.IdExists(REGID_RestrictListenTrunkTechType, &restricted) ||
        !voices.IdExists(REGID_CanListenToTrunkTechType, &canListen))
      return false;
    // Passes over channels that have no trunk restriction and those that already have a second
    // link.
    if (!restricted || canListen) continue;
    int tech = 0;
    if (!voices.GetInt(REGID_RestrictListenTrunkTechType, &tech)) return false;
    // Type 0 means that no trunk has been assigned yet. The first channel that fits is taken and
    // the search ends, so one call links one voice channel.
    if (tech == 0) return SetRestrictedListen(voices, v, i, RESTYPE_Trunk, TECHTYPE_R4GcTrunk, m_index);
    if (tech == TECHTYPE_R4GcTrunk) return SetCanListenTo(voices, v, i, RESTYPE_Trunk, TECHTYPE_R4GcTrunk, m_index);
  }
  return IPERR(), Err_(8, "Error linking media to %s, can't find matching voice device in Profile", device), false;
}

// Neither trunks nor channels are counted beforehand: each trunk is followed until a channel
// fails, and the scan ends at a trunk whose first channel fails.
bool CR4GcTrunkScanner::ScanDkBoard(int* count) {
  *count = 0;
  for (int trunk = 1;; ++trunk) {
    int channel = 1;
    for (;; ++channel) {
      if (channel > kMaxDkChannels)
        return SS7ERR(), Err_(6, "Too many (%d) DK devices, trunk %d", channel, trunk), false;
      if (!ScanDkChannel(trunk, channel)) break;
    }
    // The loop leaves channel at the one that failed. If 32 fails, 31 are added; if 1 fails, there
    // is no such trunk.
    if (channel == 1) return true;
    *count += channel - 1;
  }
}

// False without a report when the circuit does not open: the trunk ends there.
bool CR4GcTrunkScanner::ScanDkChannel(int trunk, int channel) {
  PrepareEntry(Column::Ss7, trunk, channel);
  std::snprintf(m_entry.devName, sizeof m_entry.devName, "dkB%dT%d", trunk, channel);
  std::snprintf(m_entry.protocol, sizeof m_entry.protocol, "SS7");
  const std::string open = std::string(":L_SS7:N_") + m_entry.devName + ":P_" + m_entry.protocol;
  ScanLine line;
  if (gc_OpenEx(&line.handle, open.c_str(), 0, nullptr) != 0 || line.handle < 0) return line.handle = -1, false;
  // The slot has to be read before the line is closed, and a failed read is acted on only after
  // that, so the line is closed either way.
  const bool slot = GetGcXmitSlot(line.handle, &m_entry.transmitSlot);
  gc_Close(line.handle);
  // Keeps the destructor from closing the line again.
  line.handle = -1;
  if (!slot || !SetProfileFeatures() ||
      !m_pProfile->SetDevBool(TECHTYPE_R4GcTrunk, m_index, REGID_R4GcUseDxDialCPA, true))
    return false;
  ++m_index;
  return true;
}
