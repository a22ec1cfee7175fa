/*
 * Hands out constant name tables as spans over static storage, so the pointers stay valid for the
 * whole run.
 */
#include "name_tables.h"

namespace profedit {
namespace {

// The order matters: OrderTechnologies sorts the profile's technologies by it.
constexpr const char* kTechTypeNames[] = {
    "Undefined", "SimTrunk", "R4AgTrunk", "R4GcTrunk", "TapiTrunk", "R4MsTrunk", "MntIpTrunk", "R4HizTrunk",
    "R4SiTrunk", "SimMedia", "R4DxMedia", "WaveMedia", "TapiMedia", "R4FxFax",   "R4GrtFax",  "R4MsConf",
    "R4DcbConf", "R4CnfConf", "SapiTTS",  "Sapi5TTS",  "NuTTS",     "LHTTS",     "SWVR",      "NuVR",
    "SapiVR",    "SPVR",      "Sapi5VR",  "Nu8VR",     "OsrVR"};

// AddResourceOfTech takes the first entry contained in a technology's name, so order decides when
// several fit.
constexpr const char* kResTypeNames[] = {"Undefined", "Trunk", "Media", "Fax", "VR", "TTS", "Conf"};

// Each row of the included list becomes its name as text, and its value is dropped.
constexpr const char* kRegIdNames[] = {
#define REGID_ROW(name, value) #name,
#include "velim/regid_list.h"
#undef REGID_ROW
};

}  // namespace

std::span<const char* const> TechTypeNames() { return kTechTypeNames; }
std::span<const char* const> ResTypeNames() { return kResTypeNames; }
std::span<const char* const> RegIdNames() { return kRegIdNames; }

}  // namespace profedit
