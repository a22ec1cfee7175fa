#include "velim/osrvrscanner.h"

#include <cstdio>

#include "osrvrspeechchan.h"
#include "velim/profile.h"
#include "velim/r4hotswapsource.h"

namespace {

constexpr TECHTYPE kTech = TECHTYPE_OsrVR;

struct TechString {
  REGID id;
  const char* value;
};
constexpr TechString kStrings[] = {
    {REGID_OsrYesNoGrammar, "builtin:grammar/boolean"},
    {REGID_OsrDigitGrammar, "builtin:grammar/digits?maxlength=1"},
    {REGID_OsrDigitsGrammar, "builtin:grammar/digits"},
    {REGID_OsrIntGrammar, "builtin:grammar/number"},
    {REGID_OsrDateGrammar, "builtin:grammar/date"},
    {REGID_OsrTimeGrammar, "builtin:grammar/time"},
    {REGID_OsrPhonenumGrammar, "builtin:grammar/phone"},
    {REGID_OsrAlphaGrammar, "builtin:grammar/alphanum"},
    {REGID_OsrAlphanumGrammar, "builtin:grammar/alphanum"},
    {REGID_OsrMoneyGrammar, "builtin:grammar/currency"},
    {REGID_OsrAudioFormat, "muLaw"},
    {REGID_OsrWordSpottingMode, "magic_word"},
};

struct TechInt {
  REGID id;
  int value;
};
constexpr TechInt kInts[] = {
    {REGID_OsrDefaultGrammarWeight, 100},
    {REGID_OsrParallelGrammarWeight, 100},
    {REGID_OsrWordSpotGrammarWeight, 1000},
};

}  // namespace

bool COsrVrScanner::DoScan(int, int* devCount) {
  *devCount = 0;
  if (!IsOsrInstalled()) return true;
  return ProcessMediaDevices(devCount) && WriteCommonRegInfo();
}

// A channel of our own proves the libraries work; they are terminated again
// so that a device opened later initialises them afresh.
bool COsrVrScanner::IsOsrInstalled() {
  if (!COsrVrSpeechChanMgr::Get()) return false;
  COsrVrSpeechChan* channel = COsrVrSpeechChan::Create(nullptr, "muLaw");
  delete channel;
  COsrVrSpeechChanMgr::Release();
  return channel != nullptr;
}

bool COsrVrScanner::ProcessMediaDevices(int* count) {
  CTechProfile& p = *m_pProfile;
  int channels = 0;
  if (!p.GetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, &channels)) return false;
  int d = 0;
  for (int j = 0; j < channels; ++j) {
    bool bargeIn = false;
    if (!p.GetDevBool(TECHTYPE_R4DxMedia, j, REGID_R4DxSupportsBargeIn, &bargeIn)) bargeIn = false;
    if (!bargeIn) continue;
    if (!WriteR4DxMediaInfo(d, j)) return false;
    ++d;
  }
  *count = d;
  return true;
}

bool COsrVrScanner::WriteR4DxMediaInfo(int device, int channel) {
  CTechProfile& p = *m_pProfile;
  char name[32], description[1024];
  std::snprintf(name, sizeof name, "Osr%u", static_cast<unsigned>(device));
  std::snprintf(description, sizeof description, "Open Speech Recognizer VR %u", static_cast<unsigned>(device));
  if (!SetProxyServer(p, kTech, device, TECHTYPE_R4DxMedia, channel) || !p.SetDevStr(kTech, device, REGID_DevName, name) ||
      !p.SetDevStr(kTech, device, REGID_Description, description))
    return false;
  bool hotswap = false;
  if (CR4HotswapMulticastSource::IsSupported(&hotswap) && hotswap) {
    char group[32];
    std::snprintf(group, sizeof group, "dxxxB%d", channel / 4 + 1);
    if (!p.SetDevMulticastGroup(kTech, device, group, "R4 Hotswap")) return false;
  }
  return true;
}

bool COsrVrScanner::WriteCommonRegInfo() {
  CTechProfile& p = *m_pProfile;
  for (const TechString& s : kStrings)
    if (!p.SetTechStr(kTech, s.id, s.value)) return false;
  for (const TechInt& i : kInts)
    if (!p.SetTechInt(kTech, i.id, i.value)) return false;
  return true;
}
