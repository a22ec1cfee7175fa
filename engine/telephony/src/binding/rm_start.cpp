// Start and stop of the resource manager in the engine: the reference on
// the device layer, the banner of its devices, the plug-ins' device-event
// hook and the registration of the resource builtins.
#include <algorithm>
#include <string>

#include "engine/log.h"
#include "engine/start.h"
#include "telephony/pymdevmgr.h"
#include "telephony/rm_builtin.h"
#include "telephony/rm_engine.h"
#include "velim/devmgr.h"
#include "velim/enum_names.h"
#include "velim/layer.h"
#include "velim/ovglobal.h"

// The plug-ins' device-event functions (engine core).
void device_event_hook();


namespace {

constexpr int kMaxBannerTypes = 32;

void register_builtins() {
  for (auto fn : {RegisterFamilyBuiltins, RegisterTrunkBuiltins, RegisterMediaBuiltins, RegisterRouteBuiltins,
                  RegisterConfBuiltins, RegisterFaxBuiltins, RegisterTtsBuiltins, RegisterVrBuiltins})
    fn();
}

void log_banner() {
  int count = 0;
  RESTYPE types[64] = {};
  if (!CDevMgr::GetResTypeCount(&count) || count > 64 || !CDevMgr::GetResTypes(types)) return;
  if (count > kMaxBannerTypes) {
    log_printf("@W ResTypeCount=%d\n", count);
    count = kMaxBannerTypes;
  }
  log_printf("\n   Registered Resource Manager Devices\n");
  log_printf("   ResType  ResIndex  TechType\n");
  log_printf("   -------  --------  --------\n");
  for (int n = 0; n < count; ++n) log_res_ranges(types[n]);
  log_printf("\n");
}

}  // namespace

void log_res_ranges(RESTYPE type) {
  int count = 0;
  if (!CDevMgr::GetResDevCount(type, &count)) return;
  int first = 0;
  TECHTYPE firstTech = TECHTYPE_Undefined;
  for (int index = 0; index <= count; ++index) {
    TECHTYPE tech = TECHTYPE_Undefined;
    int techIndex = 0;
    if (index < count && !CDevMgr::ResToTech(type, index, &tech, &techIndex)) return;
    if (index > 0 && (index == count || tech != firstTech))
      log_printf("%8.8s  %4d -%4d  %s\n", StripPrefix(ResTypeToStr(type)), first, index - 1,
                 StripPrefix(TechTypeToStr(firstTech)));
    if (index == 0 || tech != firstTech) {
      first = index;
      firstTech = tech;
    }
  }
}

bool BiOrvelOnPymStart() {
  std::string own = build_banner();
  own.erase(std::remove(own.begin(), own.end(), '\n'), own.end());
  VerifyProfileVersion(own.c_str());
  Orvel_AddRef();
  log_banner();
  OvSetCBPYMRLLFunc(device_event_hook);
  register_builtins();
  return true;
}

void BiOrvelOnPymStop() {
  Orvel_RelRef();
  // The last release deleted the devices: no monitor can be called now.
  CPymDevMgr::FreeRetiredMonitors();
}
