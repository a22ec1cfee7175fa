// CR4GcTrunkScanner: the digital spans' time slots as call-control trunks.
#include "velim/r4gctrunkscanner.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <cstdio>
#include <vector>

#include "platform/ini.h"
#include "vendor/gc.h"
#include "vendor/t1e1.h"
#include "velim/errors.h"
#include "velim/multicast.h"
#include "velim/profile.h"
#include "velim/r4hiztrunkscanner.h"
#include "velim/r4hotswapsource.h"

namespace {

#define SCANERR() ErrStore("R4GcTrunkScanner", __LINE__)

constexpr int kMaxBoards = 64000;
constexpr uint8_t kFamilyDm3 = 5;
constexpr int kNfasSectionSize = 512;
// A T1 span of 24 time slots whose 24th carries the D channel.
constexpr int kT1Slots = 24;

// Closes the span's channel handles on every way out.
struct Handles {
  // Entries of -1 stand for channels not opened and are skipped on closing.
  std::vector<int> open;
  ~Handles() {
    for (int h : open)
      if (h >= 0) dt_close(h);
  }
};

}  // namespace

CR4GcTrunkScanner::~CR4GcTrunkScanner() = default;

RESTYPE CR4GcTrunkScanner::GetResType() { return RESTYPE_Trunk; }
TECHTYPE CR4GcTrunkScanner::GetTechType() { return TECHTYPE_R4GcTrunk; }

// Numbers the trunks from first upwards through m_index, which the channel scans advance. Global
// Call is started once for the whole scan, so each return after a successful gc_Start has to call
// gc_Stop first.
bool CR4GcTrunkScanner::DoScan(int first, int* count) {
  *count = 0;
  m_index = first;
  int boards = 0;
  // No answer from the runtime library counts as no boards: the scan succeeds with a count of 0.
  if (sr_getboardcnt("DTI", &boards) != 0) return true;
  GC_START_STRUCT none{0, nullptr};
  if (gc_Start(&none) != 0) {
    // Missing Global Call support is worth a warning only if there are boards that would have
    // needed it.
    if (boards > 0)
      SCANERR(), Warn_(11, "%d DTI board(s) found, but no Global Call support. Make sure GC drivers are installed.", boards);
    return true;
  }
  if (boards > kMaxBoards) {
    gc_Stop();
    return SCANERR(), Err_(8, "Too many (%d) DTI boards", boards);
  }
  int b = 0;
  // b is declared outside the loop because its final value matters: it is the number of boards
  // taken as spans. With 4 boards and a failure at index 2, b stays 2 and the next loop tries BRI
  // boards 0 and 1.
  for (; b < boards; ++b) {
    int found = 0;
    if (!ScanDtiBoard(b, &found)) break;
    *count += found;
  }
  // The digital interface boards that are no spans are BRI stations.
  m_entry.canGetLineDevState = true;
  for (int bri = 0; bri < boards - b; ++bri) {
    int found = 0;
    if (!ScanBRIBoard(bri, &found)) break;
    *count += found;
  }
  int ipBoards = 0;
  GetIPBoardCount(&ipBoards);
  if (ipBoards > kMaxBoards) {
    gc_Stop();
    return SCANERR(), Err_(20, "Too many (%d) IP boards", ipBoards);
  }
  for (int ip = 0; ip < ipBoards; ++ip) {
    int found = 0;
    if (!ScanIPBoard(ip, &found)) break;
    *count += found;
  }
  int circuits = 0;
  if (ScanDkBoard(&circuits)) *count += circuits;
  gc_Stop();
  // What a failing board wrote before it failed stays and counts.
  *count = m_index - first;
  return true;
}

// Reads the one SC-bus slot the channel transmits on. The structure carries a count of 1 and a
// pointer to ts, which the library fills; slot is written only on success.
bool CR4GcTrunkScanner::GetDtiXmitSlot(int handle, int* slot) {
  int32_t ts = -1;
  SC_TSINFO info{1, &ts};
  if (dt_getxmitslot(handle, &info) != 0) return SCANERR(), ApiErr_(3, ""), false;
  *slot = ts;
  return true;
}

// The same read for a Global Call line device, which needs gc_GetXmitSlot in place of the dt_
// call.
bool CR4GcTrunkScanner::GetGcXmitSlot(long linedev, int* slot) {
  int32_t ts = -1;
  SC_TSINFO info{1, &ts};
  if (gc_GetXmitSlot(linedev, &info) != 0) return SCANERR(), ApiErr_(7, ""), false;
  *slot = ts;
  return true;
}

// Lines of the section that do not begin with "#", compared without regard to case.
bool CR4GcTrunkScanner::IsNFAS(const char* board, bool* listed) {
  *listed = false;
  // The section arrives as consecutive zero-terminated lines closed by an empty one.
  char section[kNfasSectionSize + 1] = {};
  const DWORD length = GetPrivateProfileSection("NFAS", section, sizeof section, "Velim.INI");
  // A section that does not fit is cut and reported as the buffer size less 2, here 513 - 2 = 511,
  // so a length of 511 already means lines may be lost.
  if (length >= kNfasSectionSize - 1)
    return SCANERR(), Err_(1, "Too many NFAS boards in the Velim.ini [NFAS] section. Velim.INI' file is too long. "
                              "Maximum length is %d bytes but found %d bytes.", kNfasSectionSize, static_cast<int>(length));
  // Steps over each line and its terminator; the empty string at the end stops the walk.
  for (const char* line = section; *line; line += std::strlen(line) + 1)
    if (*line != '#' && !strcasecmp(line, board)) *listed = true;
  return true;
}

// Takes a board index from 0, while device names count from 1: b = 0 is dtiB1. A false result ends
// the span loop in DoScan, and the boards left over are then tried as BRI.
bool CR4GcTrunkScanner::ScanDtiBoard(int b, int* count) {
  *count = 0;
  const int n = b + 1;
  bool hiz = false;
  // Boards listed under [HIZ] belong to CR4HizTrunkScanner. They give true with a count of 0, so
  // the loop goes on to the next board.
  if (!CR4HizTrunkScanner::IsHiz(n, &hiz, nullptr, nullptr, 0)) return false;
  if (hiz) return true;
  char name[32];
  std::snprintf(name, sizeof name, "dtiB%d", n);
  const int board = dt_open(name, 0);
  if (board < 0) return false;
  int slots = static_cast<int>(ATDV_SUBDEVS(board));
  Handles channels;
  channels.open.assign(static_cast<size_t>(std::max(slots, 0)) + 1, -1);
  std::snprintf(name, sizeof name, "dtiB%dT1", n);
  channels.open[1] = dt_open(name, 0);
  CT_DEVINFO info{};
  bool ok = slots > 0 && channels.open[1] >= 0 && dt_getctinfo(channels.open[1], &info) == 0;
  // The code names the first check that failed: if T1 opens but dt_getctinfo fails, the error is
  // 19.
  const int code = slots <= 0 ? 2 : channels.open[1] < 0 ? 18 : 19;
  // The family read from the first channel holds for the whole board; SetDtiHandleDependentEntries
  // relies on it for each channel.
  m_dm3 = info.ct_devfamily == kFamilyDm3;
  // Has to be read before the board handle is closed just below.
  const bool modeUnknown = ok && !m_dm3 && ATDT_BDMODE(board) == -1;
  dt_close(board);
  if (!ok) return SCANERR(), ApiErr_(code, ""), false;
  if (!m_dm3) {
    bool nfas = false;
    std::snprintf(name, sizeof name, "dtiB%d", n);
    if (!IsNFAS(name, &nfas)) return false;
    // Drops the D channel from the scan: 24 slots become 23. A board listed under [NFAS] keeps all
    // 24, as its last slot may carry voice while another span holds the signalling.
    if (!nfas && slots == kT1Slots && modeUnknown) slots = kT1Slots - 1;
  }
  // Starts at 2 because T1 is open already. All channels are opened before the first is scanned,
  // so a failed open leaves no entries from this board in the profile.
  for (int c = 2; c <= slots; ++c) {
    std::snprintf(name, sizeof name, "dtiB%dT%d", n, c);
    if ((channels.open[c] = dt_open(name, 0)) < 0) return SCANERR(), ApiErr_(25, ""), false;
  }
  for (int c = 1; c <= slots; ++c)
    if (!ScanDtiChannel(b, c, channels.open[c])) return false;
  *count = slots;
  return true;
}

// Builds m_entry afresh for one channel, then writes it to the profile under m_index.
bool CR4GcTrunkScanner::ScanDtiChannel(int b, int c, int handle) {
  // Saved around the reset, which would otherwise put the default of Entry in its place.
  const bool canGet = m_entry.canGetLineDevState;
  m_entry = Entry{};
  m_entry.canGetLineDevState = canGet;
  m_entry.sigInfoBufCountZero = false;
  std::snprintf(m_entry.devName, sizeof m_entry.devName, "dtiB%dT%d", b + 1, c);
  m_entry.board = b + 1;
  m_entry.subDev = c;
  // The order matters: the handle-dependent step fills in fields that SetProfileFeatures then
  // writes.
  if (!SetDtiHandleDependentEntries(handle) || !SetProfileFeatures() ||
      !m_pProfile->SetDevBool(TECHTYPE_R4GcTrunk, m_index, REGID_R4GcUseDxDialCPA, m_entry.useDxDialCPA))
    return false;
  // Advanced only once everything is written, so a channel that failed halfway is not counted by
  // DoScan.
  ++m_index;
  return true;
}

// Sets the fields that depend on the kind of line. DM3 is decided first and returns early, so the
// signalling test matters only for other boards.
bool CR4GcTrunkScanner::SetDtiHandleDependentEntries(int handle) {
  // A channel without signalling bits answers -1, which is taken as ISDN.
  const bool isdn = ATDT_TSSGBIT(handle) == -1;
  if (!GetDtiXmitSlot(handle, &m_entry.transmitSlot)) return false;
  if (m_dm3) {
    std::snprintf(m_entry.protocol, sizeof m_entry.protocol, "DM3");
    bool fixed = false;
    if (!LinkDM3TrunkWithMedia(m_entry.devName, &fixed)) return false;
    // A slot with a fixed voice device has nothing to attach, so attaching is switched off; any
    // other keeps it and ignores the tone deletion on attach.
    if (fixed)
      m_entry.attachSupported = m_entry.useDxDialCPA = false;
    else
      m_entry.ignoreAttachDelTones = true;
    return true;
  }
  if (isdn) {
    std::snprintf(m_entry.protocol, sizeof m_entry.protocol, "ISDN");
    m_entry.attachSupported = false;
    // Makes SetProfileFeatures write a signal information buffer count of 0; for other lines that
    // value is not written.
    m_entry.sigInfoBufCountZero = true;
  } else {
    m_entry.canGetLineDevState = false;
    m_entry.protocol[0] = '\0';
  }
  return true;
}

// Writes m_entry value by value and stops at the first failed write; what was written before stays
// in the profile.
bool CR4GcTrunkScanner::SetProfileFeatures() {
  CTechProfile& p = *m_pProfile;
  const TECHTYPE t = TECHTYPE_R4GcTrunk;
  const int i = m_index;
  const Entry& e = m_entry;
  if (!p.SetDevStr(t, i, REGID_DialogicDevName, e.devName)) return false;
  bool hotswap = false;
  if (!CR4HotswapMulticastSource::IsSupported(&hotswap)) return false;
  if (hotswap) {
    char board[128];
    // Works on a copy, since the name is cut at the end of the board number: dtiB12T3 becomes
    // dtiB12. All channels of a board thus join the same multicast group.
    std::snprintf(board, sizeof board, "%s", e.devName);
    char* end = std::strchr(board, 'B');
    if (!end) return SCANERR(), Err_(24, "Cannot parse DevName '%s' into a board-level name", e.devName), false;
    for (++end; std::isdigit(static_cast<unsigned char>(*end)); ++end) {}
    *end = '\0';
    if (!p.SetDevMulticastGroup(t, i, board, CMulticastMgr::kHotswapInterest)) return false;
  }
  if (!p.SetDevStr(t, i, REGID_Protocol, e.protocol) || !p.SetDevInt(t, i, REGID_ScBusTransmitSlot, e.transmitSlot) ||
      !p.SetDevStr(t, i, REGID_Description, "R4GcTrunk") || !SetFreeListen(p, t, i, LISTENBUSTYPE_SC, true))
    return false;
  const std::pair<REGID, bool> bools[] = {
      {REGID_ResetSupported, e.resetSupported},       {REGID_NeedMediaForDial, e.needDial},
      {REGID_NeedMediaForCPA, e.needCPA},             {REGID_NeedMediaForIncomingCall, e.needIncoming},
      {REGID_NeedMediaForRemoteDisconnect, e.needRemoteDisconnect}, {REGID_UseMakeCallBlock, e.useMakeCallBlock},
      {REGID_ANISupported, e.aniSupported},           {REGID_DNISSupported, e.dnisSupported},
      {REGID_R4GcStartLibraries, e.startLibraries}};
  for (auto [id, v] : bools)
    if (!p.SetDevBool(t, i, id, v)) return false;
  if (!p.SetDevInt(t, i, REGID_R4GcOpenTimeout, e.openTimeout) || !p.SetDevBool(t, i, REGID_R4GcUseGcListen, e.useGcListen) ||
      !p.SetDevBool(t, i, REGID_R4GcAttachSupported, e.attachSupported))
    return false;
  // The tone setting has a meaning only together with attaching, so it is left out where attaching
  // is not supported.
  if (e.attachSupported && !p.SetDevBool(t, i, REGID_R4GcIgnoreAttachDelTones, e.ignoreAttachDelTones)) return false;
  if (e.sigInfoBufCountZero && !p.SetDevInt(t, i, REGID_R4GcSigInfoBufCount, 0)) return false;
  if (!p.SetDevInt(t, i, REGID_BoardIndex, e.board) || !p.SetDevInt(t, i, REGID_SubDevIndex, e.subDev) ||
      !p.SetDevInt(t, i, REGID_R4GcMakeCallPreDelayMs, 0) ||
      !p.SetDevBool(t, i, REGID_R4GcCanGetLineDevState, e.canGetLineDevState) || !p.SetDevInt(t, i, REGID_HoldAction, 0))
    return false;
  for (REGID id : {REGID_TransferBlindSupported, REGID_TransferSupervisedSupported, REGID_TransferConsultativeSupported})
    if (!p.SetDevBool(t, i, id, false)) return false;
  char devName[64];
  int n = std::snprintf(devName, sizeof devName, "R4GcTrunk%s", e.devName);
  // Starts at 9, the length of "R4GcTrunk", so only the device part changes: R4GcTrunkdtiB1T3
  // becomes R4GcTrunkDTIB1T3. The limit of 63 is needed because snprintf returns the full length
  // even when it cuts the text.
  for (int k = 9; k < n && k < 63; ++k) devName[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(devName[k])));
  return p.SetDevStr(t, i, REGID_DevName, devName);
}

// The macros are this source's own; others in its compiler run define theirs.
#undef SCANERR
