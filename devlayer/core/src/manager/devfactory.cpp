// The registration table of the device classes, in registration order.
#include "velim/devfactory.h"

#include "velim/devmgr.h"
#include "velim/enum_names.h"
#include "velim/errors.h"

namespace {
// One registrable technology and the resource type its devices belong to.
struct TableRow {
  TECHTYPE tech;
  RESTYPE res;
};

// Row n here and slot n of g_classes describe the same technology, so a row's position ties it to
// its class as well as fixing the registration order.
constexpr TableRow kTable[kRegisteredTechCount] = {
    {TECHTYPE_R4DxMedia, RESTYPE_Media}, {TECHTYPE_R4AgTrunk, RESTYPE_Trunk},
    {TECHTYPE_R4GcTrunk, RESTYPE_Trunk}, {TECHTYPE_R4HizTrunk, RESTYPE_Trunk},
    {TECHTYPE_R4MsTrunk, RESTYPE_Trunk}, {TECHTYPE_R4FxFax, RESTYPE_Fax},
    {TECHTYPE_R4GrtFax, RESTYPE_Fax},    {TECHTYPE_R4DcbConf, RESTYPE_Conf},
    {TECHTYPE_R4MsConf, RESTYPE_Conf},   {TECHTYPE_R4CnfConf, RESTYPE_Conf},
    {TECHTYPE_R4SiTrunk, RESTYPE_Trunk}, {TECHTYPE_SimTrunk, RESTYPE_Trunk},
    {TECHTYPE_SimMedia, RESTYPE_Media},  {TECHTYPE_WaveMedia, RESTYPE_Media},
    {TECHTYPE_TapiMedia, RESTYPE_Media}, {TECHTYPE_TapiTrunk, RESTYPE_Trunk},
    {TECHTYPE_SapiTTS, RESTYPE_TTS},     {TECHTYPE_Sapi5TTS, RESTYPE_TTS},
    {TECHTYPE_LHTTS, RESTYPE_TTS},       {TECHTYPE_NuTTS, RESTYPE_TTS},
    {TECHTYPE_SWVR, RESTYPE_VR},         {TECHTYPE_SPVR, RESTYPE_VR},
    {TECHTYPE_NuVR, RESTYPE_VR},         {TECHTYPE_Sapi5VR, RESTYPE_VR},
    {TECHTYPE_Nu8VR, RESTYPE_VR},        {TECHTYPE_OsrVR, RESTYPE_VR},
};

// Zero-initialised before any constructor runs, so classes may install
// themselves from static objects.
constinit DEVCLASS g_classes[kRegisteredTechCount] = {};

// Gives the row shared by kTable and g_classes, or -1 for a technology that is not in the table.
int RowOf(TECHTYPE tech) {
  for (int n = 0; n < kRegisteredTechCount; ++n)
    if (kTable[n].tech == tech) return n;
  return -1;
}

// The device factory is registered first; the router information factory is then attached under
// the technology the factory itself reports, not under the table row's.
bool RegisterDevClass(const DEVCLASS& cls) {
  CDevFactory* factory = cls.pfnFactory();
  if (!CDevMgr::RegisterTech(*factory)) return false;
  CRouterInfoFactory* routerInfo = nullptr;
  if (!cls.pfnRouterInfoFactory(&routerInfo)) return false;
  return CDevMgr::SetRouterInfoFactory(factory->GetTechType(), routerInfo);
}
}  // namespace

bool DevFactoryNewFailed(TECHTYPE tech) {
  return ErrStore("devfactory.h", __LINE__), Err_(241, "'Factory new Dev failed' %s", TechTypeToStr(tech));
}

// Stores a copy of cls in the slot, replacing an earlier one. Both factory functions must be set,
// because RegisterDevClass calls them without a test. RegisterAll reads the slots when it runs, so
// a class set after that has no effect on what was registered.
bool SetDevClass(TECHTYPE tech, const DEVCLASS& cls) {
  int n = RowOf(tech);
  if (n < 0 || !cls.pfnFactory || !cls.pfnRouterInfoFactory) return false;
  g_classes[n] = cls;
  return true;
}

// Empties the slot, so a later RegisterAll treats the technology as one without a class. It does
// not undo a registration already made.
void ClearDevClass(TECHTYPE tech) {
  int n = RowOf(tech);
  if (n >= 0) g_classes[n] = DEVCLASS{};
}

// An index outside the table gives TECHTYPE_Undefined rather than an error.
TECHTYPE RegisteredTech(int n) {
  return n >= 0 && n < kRegisteredTechCount ? kTable[n].tech : TECHTYPE_Undefined;
}

// Stops at the first failure; rows registered before it stay registered.
bool RegisterAll() {
  for (int n = 0; n < kRegisteredTechCount; ++n) {
    const DEVCLASS& cls = g_classes[n];
    // An empty slot is still announced, with the resource type from the table, as there is no
    // factory to ask.
    bool ok = cls.pfnFactory ? RegisterDevClass(cls)
                             : CDevMgr::RegisterTechWithoutClass(kTable[n].tech, kTable[n].res);
    if (!ok) return false;
  }
  return true;
}
