// CR4HizTrunkScanner: the [HIZ] board pairs and one device per channel of
// each pair's user-side board.
#include "velim/r4hiztrunkscanner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/ini.h"
#include "vendor/gc.h"
#include "vendor/srl.h"
#include "vendor/t1e1.h"
#include "vendor/voice.h"
#include "velim/errors.h"
#include "velim/profile.h"

#define SCANERR() ErrStore("R4HizTrunkScanner", __LINE__)

namespace {

constexpr int kSectionSize = 512;
constexpr int kMaxDtiDevices = 64000;
constexpr int kNameSize = 4096;
constexpr char kIniFile[] = "Velim.INI";

// The tokens of a [HIZ] line up to a "#" comment.
std::vector<std::string> Tokens(const char* line) {
  std::vector<std::string> out;
  std::string text(line);
  // Commas and tabs become blanks so that the stream splits at all three: "1,2,abc # note" gives
  // 1, 2 and abc.
  for (char& c : text)
    if (c == ',' || c == '\t') c = ' ';
  std::istringstream in(text);
  for (std::string t; in >> t;) {
    // A "#" starts a comment only at the head of a token; "ab#c" stays one token.
    if (t[0] == '#') break;
    out.push_back(t);
  }
  return out;
}

}  // namespace

CR4HizTrunkScanner::~CR4HizTrunkScanner() = default;

// Note the order: the arguments name the user board first, but the string puts the network board
// first. User board 1 and network board 2 with protocol abc give ":P_abc:M_HDLC:N_dtiB2:U_dtiB1".
// GetPartnerBoardNumber later reads the board numbers back out of this text.
bool CR4HizTrunkScanner::CreateHizOpenString(char* buffer, int size, const char* protocol, int userBoard,
                                             int networkBoard) {
  const int n = std::snprintf(buffer, static_cast<size_t>(size), ":P_%s:M_HDLC:N_dtiB%d:U_dtiB%d", protocol,
                              networkBoard, userBoard);
  // snprintf returns the length it would have needed, so n equal to size already means that the
  // last character was cut off.
  if (n < 0 || n >= size)
    return SCANERR(), Err_(19, "Cannot create the device string for cl_Open, the result is longer than %d bytes", size);
  return true;
}

// Looks a board number, counted from 1, up in the [HIZ] lines, whose tokens are user board,
// network board and protocol. The first line naming the board decides. The out pointers other than
// listed may be null, as CR4GcTrunkScanner passes them when it only wants to know which boards to
// leave alone.
bool CR4HizTrunkScanner::IsHiz(int board, bool* listed, bool* userSide, char* openString, int size) {
  *listed = false;
  if (userSide) *userSide = false;
  char section[kSectionSize + 1] = {};
  const DWORD length = GetPrivateProfileSection("HIZ", section, sizeof section, kIniFile);
  // A missing or empty section means there are no pairs, which is no error.
  if (length == 0) return true;
  // The buffer holds 513 bytes and a cut section reports 511, so from that length on entries may
  // be missing and the lookup is refused.
  if (length >= kSectionSize - 1)
    return SCANERR(), Err_(1,
                           "Too many HIZ entries in the Velim.ini [HIZ] section. Velim.INI' file is too long. "
                           "Maximum length is %d bytes but found %d bytes.",
                           kSectionSize, static_cast<int>(length));
  const std::string number = std::to_string(board);
  for (const char* line = section; *line; line += std::strlen(line) + 1) {
    const std::vector<std::string> t = Tokens(line);
    // Blank, comment-only and one-token lines name no pair.
    if (t.size() < 2) continue;
    // The numbers are compared as text, so "01" in the file does not match board 1.
    const bool user = strcasecmp(t[0].c_str(), number.c_str()) == 0;
    const bool network = strcasecmp(t[1].c_str(), number.c_str()) == 0;
    if (!user && !network) continue;
    *listed = true;
    if (userSide) *userSide = user;
    // Needs the third token, the protocol; a line with two tokens still lists the board but builds
    // no string.
    if (openString && t.size() >= 3)
      return CreateHizOpenString(openString, size, t[2].c_str(), std::atoi(t[0].c_str()), std::atoi(t[1].c_str()));
    return true;
  }
  return true;
}

bool CR4HizTrunkScanner::DoScan(int firstTechIndex, int* devCount) {
  *devCount = 0;
  // Device entries are numbered from 0 in each scan, and ScanHizChannel moves the number on.
  m_nextIndex = 0;
  int boards = 0;
  if (sr_getboardcnt("DTI", &boards) != 0) return true;
  // From here on the function leaves only through gc_Stop at its end, which is why failures are
  // collected in ok and not returned at once.
  if (gc_Start(nullptr) != 0) {
    if (boards > 0)
      SCANERR(), Warn_(11, "%d DTI board(s) found, but no Global Call support. Make sure GC drivers are installed.",
                       boards);
    return true;
  }
  bool ok = true;
  if (boards > kMaxDtiDevices) ok = (SCANERR(), Err_(8, "Too many (%d) DTI devices", boards));
  for (int b = firstTechIndex; ok && b < boards; ++b) {
    int count = 0;
    ok = ScanDtiBoard(b, &count);
    *devCount += count;
  }
  gc_Stop();
  return ok;
}

// Writes devices for the user-side board of a pair only. Its count is set after the last channel,
// so a board that fails partway reports 0.
bool CR4HizTrunkScanner::ScanDtiBoard(int boardIndex, int* count) {
  *count = 0;
  const int board = boardIndex + 1;
  bool listed = false, userSide = false;
  // Leaves the pair's open string in m_openString, which the channel scans use both as a profile
  // value and to find the partner board.
  if (!IsHiz(board, &listed, &userSide, m_openString, sizeof m_openString)) return false;
  // The network side is not scanned by itself; its slots are read as partner slots while the user
  // side is scanned.
  if (!listed || !userSide) return true;
  char name[32];
  std::snprintf(name, sizeof name, "dtiB%d", board);
  const int dev = dt_open(name, 0);
  // A board that will not open is passed over without an error, so the remaining boards are still
  // scanned.
  if (dev < 0) return true;
  const long channels = ATDV_SUBDEVS(dev);
  dt_close(dev);
  if (channels < 1) return SCANERR(), ApiErr_(2, ""), false;
  for (int channel = 1; channel <= channels; ++channel)
    if (!ScanHizChannel(board, channel)) return false;
  *count = static_cast<int>(channels);
  return true;
}

// Opens the channel only for this one read, so it serves the scanned board and its partner alike.
bool CR4HizTrunkScanner::GetDtiXmitSlot(int board, int channel, int* slot) {
  char name[32];
  std::snprintf(name, sizeof name, "dtiB%dT%d", board, channel);
  const int dev = dt_open(name, 0);
  if (dev < 0) return SCANERR(), ApiErr_(4, ""), false;
  int32_t ts = -1;
  SC_TSINFO slots{1, &ts};
  const bool read = dt_getxmitslot(dev, &slots) == 0;
  // Closed before the result is checked, so the failure path releases the handle as well.
  dt_close(dev);
  if (!read) return SCANERR(), ApiErr_(3, ""), false;
  *slot = ts;
  return true;
}

// Picks the board number in m_openString that is not the given one. With
// ":P_abc:M_HDLC:N_dtiB2:U_dtiB1" and board 1, the first match gives 2, which is the partner; for
// board 2 that match is skipped and the next gives 1.
bool CR4HizTrunkScanner::GetPartnerBoardNumber(int board, int* partner) {
  const char* at = std::strstr(m_openString, "_dtiB");
  if (!at) return SCANERR(), Err_(22, "Cannot get partner board number in %s", m_openString);
  for (; at; at = std::strstr(at + 1, "_dtiB")) {
    // Skips the 5 characters of "_dtiB"; atoi then stops at the colon or the end, and gives 0 if
    // no digits follow.
    const int n = std::atoi(at + 5);
    if (n == 0) return SCANERR(), Err_(23, "Invalid partner board number in %s", m_openString);
    if (n != board) return *partner = n, true;
  }
  // Reached when each number found equals the board itself, as for a pair that names one board
  // twice.
  return SCANERR(), Err_(24, "Cannot get partner board number in %s", m_openString);
}

// Pairs a channel with the channel of the same number on the partner board. Both slots are read
// before anything is written, so a failed read leaves no partial entry.
bool CR4HizTrunkScanner::ScanHizChannel(int board, int channel) {
  int slot = -1, partner = 0, partnerSlot = -1;
  if (!GetDtiXmitSlot(board, channel, &slot) || !GetPartnerBoardNumber(board, &partner) ||
      !GetDtiXmitSlot(partner, channel, &partnerSlot))
    return false;
  CTechProfile& p = *m_pProfile;
  const TECHTYPE t = GetTechType();
  const int i = m_nextIndex;
  char dialogic[32], devName[64];
  std::snprintf(dialogic, sizeof dialogic, "dtiB%dT%d", board, channel);
  std::snprintf(devName, sizeof devName, "R4HizTrunkDtiB%dT%d", board, channel);
  // The chain stops at the first failed write. REGID_Protocol receives the whole open string, not
  // just the protocol token.
  const bool written =
      p.SetDevInt(t, i, REGID_ScBusTransmitSlot, slot) && p.SetDevInt(t, i, REGID_R4HizPartnerScBusSlot, partnerSlot) &&
      p.SetDevStr(t, i, REGID_Protocol, m_openString) && p.SetDevStr(t, i, REGID_R4HizSetup, "SETUP") &&
      p.SetDevStr(t, i, REGID_R4HizConnect, "CONNECT") && p.SetDevStr(t, i, REGID_R4HizDisconnect, "DISCONNECT") &&
      p.SetDevStr(t, i, REGID_R4HizReleaseComplete, "RELEASE_COMPLETE") &&
      p.SetDevStr(t, i, REGID_DialogicDevName, dialogic) && p.SetDevInt(t, i, REGID_BoardIndex, board) &&
      p.SetDevInt(t, i, REGID_SubDevIndex, channel) && p.SetDevStr(t, i, REGID_DevName, devName) &&
      p.SetDevStr(t, i, REGID_Description, "R4HizTrunk") && p.SetDevBool(t, i, REGID_R4GcStartLibraries, true) &&
      SetFreeListen(p, t, i, LISTENBUSTYPE_SC, true);
  // Linking comes after the entry's own values, and the index moves on only when both have
  // succeeded.
  if (!written || !LinkHizTrunkWithMedia(i, devName)) return false;
  ++m_nextIndex;
  return true;
}

// The first voice channel not yet restricted to a trunk that can record.
bool CR4HizTrunkScanner::LinkHizTrunkWithMedia(int index, const char* devName) {
  CTechProfile& p = *m_pProfile;
  int voices = 0;
  if (!p.GetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, &voices))
    return SCANERR(), Err_(20, "Error linking media to %s, no R4DxMedia devices", devName);
  for (int v = 0; v < voices; ++v) {
    bool exists = false;
    // A voice entry whose restriction is missing or cannot be read is skipped like one already
    // taken; only a stored 0 means free.
    int restricted = -1;
    if (!p.DevIdExists(TECHTYPE_R4DxMedia, v, REGID_RestrictListenTrunkTechType, &exists) || !exists ||
        !p.GetDevInt(TECHTYPE_R4DxMedia, v, REGID_RestrictListenTrunkTechType, &restricted) || restricted != 0)
      continue;
    int needed = 0;
    if (!p.GetDevStr(TECHTYPE_R4DxMedia, v, REGID_DialogicDevName, nullptr, 0, &needed)) continue;
    if (needed >= kNameSize)
      return SCANERR(), Err_(25,
                             "The value for  DialogicDevName in the Velim Profile is too large. Less than %d bytes "
                             "are expected.",
                             kNameSize);
    std::vector<char> name(static_cast<size_t>(needed) + 1);
    if (!p.GetDevStr(TECHTYPE_R4DxMedia, v, REGID_DialogicDevName, name.data(), needed + 1, &needed)) continue;
    // The profile entry alone does not settle whether the channel can record, so the device is
    // opened briefly and asked for its features.
    const int dev = dx_open(name.data(), 0);
    if (dev < 0) return SCANERR(), ApiErr_(26, ""), false;
    FEATURE_TABLE features{};
    const bool read = dx_getfeaturelist(dev, &features) == 0;
    dx_close(dev);
    if (!read) return SCANERR(), ApiErr_(27, ""), false;
    // Passes over a channel that cannot record and tries the next free one.
    if (features.ft_record == 0) continue;
    // Written on both sides, so the voice entry no longer looks free to the next trunk.
    return SetRestrictedListen(p, TECHTYPE_R4DxMedia, v, RESTYPE_Trunk, GetTechType(), index) &&
           SetRestrictedListen(p, GetTechType(), index, RESTYPE_Media, TECHTYPE_R4DxMedia, v);
  }
  return SCANERR(), Err_(21, "Error linking media to %s, can't find matching voice device in Profile", devName);
}

bool CR4HizTrunkScanner::RestrictNetworkSideMedia(int count, int index) {
  CTechProfile& p = *m_pProfile;
  // Covers the count voice entries just below index, cut off at 0: index 5 and count 3 give 2, 3
  // and 4, while index 2 and count 4 give 0 and 1. The trunk index -1 matches no entry, as entries
  // count from 0.
  for (int v = std::max(index - count, 0); v < index; ++v)
    if (!SetRestrictedListen(p, TECHTYPE_R4DxMedia, v, RESTYPE_Trunk, GetTechType(), -1)) return false;
  return true;
}

// The macros are this source's own; others in its compiler run define theirs.
#undef SCANERR
