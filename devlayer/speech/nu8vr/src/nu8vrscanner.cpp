/*
 * Checks that the Nuance client can be used on this machine and, if it can, registers one
 * recogniser device in the profile for each R4Dx media channel that supports barge-in, then the
 * settings shared by those devices. The installation check has to come first, because it also
 * fills rmParam, which WriteCommonRegInfo later puts into the stored channel parameters. A machine
 * without the client gives a successful scan with zero devices, while a failed profile write fails
 * the scan.
 */
#include "velim/nu8vrscanner.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "inikeys/ini_keys.h"
#include "nu8vrspeechchan.h"
#include "velim/errors.h"
#include "velim/profile.h"
#include "velim/r4hotswapsource.h"

#define SCANSTORE() ErrStore("Nu8VrScanner", __LINE__)

namespace {

constexpr TECHTYPE kTech = TECHTYPE_Nu8VR;
constexpr int kMaxAddress = 247;
constexpr int kMaxChannelParams = 2047;

constexpr const char* kGrammarDefaults[] = {".YesNo", ".Digit",       ".Digits", ".Int",        ".Date",
                                            ".Time",  ".PhoneNumber", ".Alpha",  ".AlphaDigit", ".Money"};

}  // namespace

bool CNu8VrScanner::DoScan(int, int* devCount) {
  *devCount = 0;
  if (!IsNuanceInstalled()) return true;
  return ProcessMediaDevices(devCount) && WriteCommonRegInfo();
}

void CNu8VrScanner::GetPcAddresses() {
  std::string address = ini_read(ini_key::NUANCE_RmAddress);
  if (address.size() > kMaxAddress) address.resize(kMaxAddress);
  std::snprintf(rmParam, sizeof rmParam, "rm.Addresses=%s", address.c_str());
}

// The client is tried with a configuration of its own; a manager made for
// the test goes again, one the process already had stays.
bool CNu8VrScanner::IsNuanceInstalled() {
  if (!std::getenv("NUANCE")) return SCANSTORE(), Warn_(1, "Nuance not installed"), false;
  GetPcAddresses();
  const char* package = std::getenv("ORVELNUANCE8PACKAGE");
  if (!package)
    return SCANSTORE(), Warn_(2, "Required environmental variable ORVELNUANCE8PACKAGE is missing"), false;
  try {
    const ParamList list = {"-package", package, rmParam, "audio.Dialogic_Orvel.DebugLevel=0", "config.DebugLevel=2"};
    // Has to be asked before GetInstance, which creates the manager and would make the answer true
    // in either case.
    const bool existed = CNu8VrSpeechChanMgr::HasInstance();
    if (!CNu8VrSpeechChanMgr::GetInstance(list)) return false;
    if (!existed) CNu8VrSpeechChanMgr::DeleteInstance();
  } catch (const std::bad_alloc&) {
    return SCANSTORE(), Err_(4, "Allocation failed");
  }
  return true;
}

bool CNu8VrScanner::WriteCommonRegInfo() {
  CTechProfile& p = *m_pProfile;
  std::string text = std::string("-package %ORVELNUANCE8PACKAGE% ") + rmParam + " " +
                     " audio.Dialogic_Orvel.DebugLevel=5 client.NoSpeechTimeoutSecs=5.0" +
                     " client.TooMuchSpeechTimeoutSecs=10.0" + " client.RecognizerTooSlowTimeoutSecs=30.0" +
                     " client.MinPreSpeechSilenceSecs=0.1" + " config.RecClientPort=9200";
  if (text.size() > kMaxChannelParams) text.resize(kMaxChannelParams);
  if (!p.SetTechStr(kTech, REGID_NuanceSpeechChannelParams, text.c_str())) return false;
  // Entry k goes to the id k places after REGID_NuanceYesNoGrammar, so the table must keep the
  // order of those ids: k = 2 stores ".Digits" at REGID_NuanceYesNoGrammar + 2. The bound 10 is
  // the table's length and must change with it.
  for (int k = 0; k < 10; ++k)
    if (!p.SetTechStr(kTech, static_cast<REGID>(REGID_NuanceYesNoGrammar + k), kGrammarDefaults[k])) return false;
  return true;
}

bool CNu8VrScanner::ProcessMediaDevices(int* count) {
  CTechProfile& p = *m_pProfile;
  *count = 0;
  int channels = 0;
  // An unreadable channel count is taken as no channels, so the scan ends with zero devices
  // instead of failing.
  if (!p.GetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, &channels)) channels = 0;
  for (int j = 0; j < channels; ++j) {
    bool bargeIn = false;
    if (!p.GetDevBool(TECHTYPE_R4DxMedia, j, REGID_R4DxSupportsBargeIn, &bargeIn)) return false;
    if (!bargeIn) continue;
    // Device numbers stay without gaps because the count grows only after a channel is written: if
    // channels 0 and 2 support barge-in and 1 does not, they become devices 0 and 1.
    if (!WriteR4DxMediaInfo(*count, j)) return false;
    ++*count;
  }
  return true;
}

bool CNu8VrScanner::WriteR4DxMediaInfo(int device, int channel) {
  CTechProfile& p = *m_pProfile;
  char name[32], description[1024];
  std::snprintf(name, sizeof name, "Nuance%u", static_cast<unsigned>(device));
  std::snprintf(description, sizeof description, "Nuance 8.5 VR %u", static_cast<unsigned>(device));
  if (!SetProxyServer(p, kTech, device, TECHTYPE_R4DxMedia, channel) || !p.SetDevStr(kTech, device, REGID_DevName, name) ||
      !p.SetDevStr(kTech, device, REGID_Description, description))
    return false;
  bool hotswap = false;
  if (CR4HotswapMulticastSource::IsSupported(&hotswap) && hotswap) {
    char group[32];
    // Four channels share a board name, counted from 1: channels 0 to 3 give dxxxB1, and channel 5
    // gives 5 / 4 + 1 = 2, so dxxxB2.
    std::snprintf(group, sizeof group, "dxxxB%d", channel / 4 + 1);
    if (!p.SetDevMulticastGroup(kTech, device, group, "R4 Hotswap")) return false;
  }
  return true;
}
