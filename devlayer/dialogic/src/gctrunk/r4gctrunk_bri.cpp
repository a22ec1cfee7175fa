// CR4GcTrunk: the D channel that the two B channels of a BRI station share.
// The first trunk of the station whose line reset ends opens it and sends
// the station's settings; the process remembers the stations done, under
// the GlobalCall lock.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <new>

#include "gcinternal.h"
#include "r4gctrunk.h"
#include "sharedboard.h"
#include "velim/devmgr.h"

namespace {

constexpr uint16_t kBriParmSet = 0x4233;
constexpr int kConfigTargetBoard = 9;
constexpr int kSpidSize = 21;

enum class Side { Any, Network, User };  // a timer of both sides, or of one

struct BriTimer {
  REGID id;
  uint16_t parm;
  int code;
  Side side;
};
// In the settings record's order; inserted those of both sides first.
constexpr BriTimer kTimers[] = {
    {REGID_R4GcBriTimer302, 11, 147, Side::Network}, {REGID_R4GcBriTimer303, 12, 148, Side::Any},
    {REGID_R4GcBriTimer304, 13, 149, Side::Any},     {REGID_R4GcBriTimer305, 14, 150, Side::Any},
    {REGID_R4GcBriTimer306, 15, 151, Side::Network}, {REGID_R4GcBriTimer308, 16, 152, Side::Any},
    {REGID_R4GcBriTimer309, 17, 153, Side::Network}, {REGID_R4GcBriTimer310, 18, 154, Side::Any},
    {REGID_R4GcBriTimer312, 19, 155, Side::Any},     {REGID_R4GcBriTimer313, 20, 156, Side::User},
    {REGID_R4GcBriTimer318, 21, 157, Side::User},    {REGID_R4GcBriTimer319, 22, 158, Side::User},
    {REGID_R4GcBriTimer322, 23, 159, Side::Network}};
constexpr int kTimerCount = sizeof kTimers / sizeof kTimers[0];

}  // namespace

// A station's settings as the profile gives them to one of its trunks.
struct CR4GcTrunk::BriConfig {
  bool l2Access = false;
  int switchType = 0, switchSide = 0, endPoints = 0, featureMaskA = 0;
  bool autoTei = false;
  int fixedTei = 0;
  bool autoInit = false;
  char spid[kSpidSize] = {};
  int timers[kTimerCount] = {};
  bool operator==(const BriConfig&) const = default;
};

bool CR4GcTrunk::GetBriConfig(int index, BriConfig* c) {
  const TECHTYPE t = TECHTYPE_R4GcTrunk;
  int spidLength = 0;
  const std::pair<REGID, bool*> bools[] = {{REGID_R4GcBriL2Access, &c->l2Access},
                                           {REGID_R4GcBriAutoTEIAssignment, &c->autoTei},
                                           {REGID_R4GcBriAutoInitFlag, &c->autoInit}};
  const std::pair<REGID, int*> ints[] = {{REGID_R4GcBriSwitchType, &c->switchType},
                                         {REGID_R4GcBriSwitchSide, &c->switchSide},
                                         {REGID_R4GcBriNumEndPoints, &c->endPoints},
                                         {REGID_R4GcBriFeatureMaskA, &c->featureMaskA},
                                         {REGID_R4GcBriFixedTEIValue, &c->fixedTei}};
  for (const auto& [id, flag] : bools)
    if (!CDevMgr::GetDevBoolTech(t, index, id, flag)) return false;
  for (const auto& [id, value] : ints)
    if (!CDevMgr::GetDevIntTech(t, index, id, value)) return false;
  if (!CDevMgr::GetDevStrTech(t, index, REGID_R4GcBriSPID, c->spid, kSpidSize, &spidLength)) return false;
  for (int i = 0; i < kTimerCount; ++i)
    if (!CDevMgr::GetDevIntTech(t, index, kTimers[i].id, &c->timers[i])) return false;
  return true;
}

namespace {

std::map<int, long>& DChannels() {
  static std::map<int, long> channels;
  return channels;
}

}  // namespace

// The settings block of the station's D channel; false after the report of
// the refused insertion.
bool CR4GcTrunk::BuildBriBlock(const BriConfig& c, bool timersOnly, GC_PARM_BLK** block) {
  if (!timersOnly) {
    const std::pair<uint16_t, int> bytes[] = {{5, c.l2Access},        {9, c.switchType}, {8, c.switchSide},
                                              {6, c.endPoints},       {2, c.featureMaskA}, {10, !c.autoTei},
                                              {4, c.fixedTei},        {1, !c.autoInit}};
    const int codes[] = {138, 139, 140, 141, 142, 143, 144, 145};
    for (size_t i = 0; i < std::size(bytes); ++i)
      if (gc_util_insert_parm_val(block, kBriParmSet, bytes[i].first, 1, static_cast<unsigned long>(bytes[i].second)) != 0)
        return GCERR(), ApiErr(codes[i]);
    // The SPID travels whole, with its terminator.
    const auto spidSize = static_cast<unsigned char>(strnlen(c.spid, kSpidSize - 1) + 1);
    if (gc_util_insert_parm_ref(block, kBriParmSet, 7, spidSize, const_cast<char*>(c.spid)) != 0)
      return GCERR(), ApiErr(146);
  }
  const Side side = c.switchSide != 0 ? Side::Network : Side::User;
  for (Side pass : {Side::Any, side})
    for (int i = 0; i < kTimerCount; ++i) {
      if (kTimers[i].side != pass) continue;
      if (gc_util_insert_parm_val(block, kBriParmSet, kTimers[i].parm, 4, static_cast<unsigned long>(c.timers[i])) != 0)
        return GCERR(), ApiErr(kTimers[i].code);
    }
  return true;
}

bool CR4GcTrunk::SendBriConfig(int station, long dchannel) {
  BriConfig own, partner;
  if (!GetBriConfig(GetTechIndex(), &own)) return false;
  int sub = 0;
  if (!GetDevInt(REGID_SubDevIndex, &sub)) return false;
  if (sub != 1 && sub != 2) return GCERR(), Err(166, "SubDevIndex expected to be 1 or 2, got %d\n", sub);
  if (!GetBriConfig(GetTechIndex() + (sub == 1 ? 1 : -1), &partner)) return false;
  if (!(own == partner))
    return GCERR(), Err(137, "Resources briS%dT1 and briS%dT2 share a D channel, but have conflicting Velim Profile entries.",
                        station, station);
  bool timersOnly = false;
  if (!CDevMgr::GetDevBoolTech(TECHTYPE_R4GcTrunk, GetTechIndex(), REGID_R4GcBriTimersOnlyConfig, &timersOnly))
    return false;
  GC_PARM_BLK* block = nullptr;
  bool ok = BuildBriBlock(own, timersOnly, &block);
  long request = 0;
  if (ok && gc_SetConfigData(kConfigTargetBoard, dchannel, block, 0, 0, &request, kGcAsync) != 0)
    ok = (GCERR(), ApiErr(160), false);
  gc_util_delete_parm_blk(block);
  return ok;
}

// A configuration that fails closes the D channel it opened, so a later
// reset of either trunk of the station opens and configures it afresh.
bool CR4GcTrunk::ConfigureBriDChannel() {
  int station = 0;
  if (!GetDevInt(REGID_BoardIndex, &station)) return false;
  CCritSecLock lock(g_globalCallLock);
  std::map<int, long>& channels = DChannels();
  if (channels.count(station)) return true;
  char name[32];
  std::snprintf(name, sizeof name, ":N_briS%d:P_ISDN", station);
  long dchannel = -1;
  if (gc_OpenEx(&dchannel, name, 0, nullptr) != 0) return GCERR(), ApiErr(136);
  bool ok = SendBriConfig(station, dchannel);
  if (ok) {
    try {
      channels[station] = dchannel;
    } catch (const std::bad_alloc&) {
      ok = (GCERR(), StlErr(161, "Exception thrown accessing DChan map"), false);
    }
  }
  if (!ok) gc_Close(dchannel);
  return ok;
}
