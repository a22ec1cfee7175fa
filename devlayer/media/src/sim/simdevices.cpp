// Installing the simulated devices and writing their profile entries.
#include "velim/simdevices.h"

#include <cstdio>

#include "simdevclasses.h"
#include "velim/devfactory.h"
#include "velim/profile.h"
#include "velim/profileentry.h"
#include "velim/routerinfo.h"
#include "velim/scanmgr.h"

namespace {

// Registers the simulated device classes and writes the profile entries that describe them. The
// two steps are separate: SimDevicesInstall deals only with classes, SimDevicesWriteProfile only
// with the profile. A TechEntry describes one technology, and WriteTech turns it into technology,
// list and device entries. Both steps stop at the first failure and leave what was done before it
// in place.
struct TechEntry {
  TECHTYPE tech;
  RESTYPE res;
  const char* name;
  bool speech;
};

// Appends the technology to the profile's list of technologies.
bool ListTech(CTechProfile& p, TECHTYPE tech) {
  // The count is also the next free slot: with 3 technologies listed, the new one goes to number 3
  // and the count becomes 4. It is raised last, so that it does not cover a slot that was never
  // filled.
  int count = 0;
  return p.CdRoot() && p.GetInt(REGID_TechCount, &count) &&
         p.Cd(REGID_TechTypes, ProfileNumber(count)) && p.SetInt(REGID_TechType, tech) &&
         p.CdRoot() && p.SetInt(REGID_TechCount, count + 1);
}

bool WriteTech(CTechProfile& p, const TechEntry& t, int count) {
  if (count <= 0) return true;
  if (!p.SetTechInt(t.tech, REGID_DevCount, count) || !p.SetTechInt(t.tech, REGID_TechType, t.tech) ||
      !p.SetTechInt(t.tech, REGID_ResType, t.res) || !ListTech(p, t.tech))
    return false;
  for (int i = 0; i < count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%d", t.name, i);
    if (!p.SetDevStr(t.tech, i, REGID_DevName, name) ||
        !CTechScanner::SetFreeListen(p, t.tech, i, LISTENBUSTYPE_SC, true))
      return false;
    // Speech devices all share media device 0 as their proxy server, so the profile needs that
    // device as well.
    if (t.speech && !(p.SetDevInt(t.tech, i, REGID_ProxyServerTechType, TECHTYPE_SimMedia) &&
                      p.SetDevInt(t.tech, i, REGID_ProxyServerTechIndex, 0)))
      return false;
  }
  return true;
}

}  // namespace

bool SimRouterInfoFactory(CRouterInfoFactory** factory) {
  static TRouterInfoFactory<CRouterInfo> shared;
  *factory = &shared;
  return true;
}

// TECHTYPE_SimMedia is absent because its class registers itself through a static object.
bool SimDevicesInstall() {
  return SetDevClass(TECHTYPE_R4CnfConf, DevClassOf<CSimConf>()) &&
         SetDevClass(TECHTYPE_R4MsConf, DevClassOf<CSimListenConf>()) &&
         SetDevClass(TECHTYPE_R4FxFax, DevClassOf<CSimFax>()) &&
         SetDevClass(TECHTYPE_NuTTS, DevClassOf<CSimTts>()) &&
         SetDevClass(TECHTYPE_NuVR, DevClassOf<CSimVr>());
}

bool SimDevicesWriteProfile(CTechProfile& profile, const SimDeviceCounts& counts) {
  int media = 0;
  if (!profile.GetTechInt(TECHTYPE_SimMedia, REGID_DevCount, &media)) return false;
  // Media entries already in the profile are kept: the count passed is then 0, and WriteTech
  // writes nothing for it.
  return WriteTech(profile, {TECHTYPE_SimMedia, RESTYPE_Media, "SimMedia", false}, media > 0 ? 0 : 1) &&
         WriteTech(profile, {TECHTYPE_R4CnfConf, RESTYPE_Conf, "SimConf", false}, counts.conf) &&
         WriteTech(profile, {TECHTYPE_R4MsConf, RESTYPE_Conf, "SimListenConf", false}, counts.listenConf) &&
         WriteTech(profile, {TECHTYPE_R4FxFax, RESTYPE_Fax, "SimFax", false}, counts.fax) &&
         WriteTech(profile, {TECHTYPE_NuTTS, RESTYPE_TTS, "SimTts", true}, counts.tts) &&
         WriteTech(profile, {TECHTYPE_NuVR, RESTYPE_VR, "SimVr", true}, counts.vr);
}
