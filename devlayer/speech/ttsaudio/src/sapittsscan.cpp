// The speech devices of a scan, bound to the media devices already scanned.
#include "velim/sapittsscan.h"

#include <cstdio>

#include "velim/profile.h"
#include "velim/r4hotswapsource.h"
#include "velim/scanmgr.h"

namespace {

constexpr int kChannelsPerBoard = 4;

// Writes the complete entry for device d; mediaIndex counts within the media technology and may
// differ from d.
bool WriteDevice(CTechProfile& p, TECHTYPE tech, int d, const SapiTtsDeviceNames& names,
                 TECHTYPE media, int mediaIndex) {
  char text[128];
  std::snprintf(text, sizeof text, names.nameFormat, static_cast<unsigned>(d));
  if (!p.SetDevStr(tech, d, REGID_DevName, text)) return false;
  std::snprintf(text, sizeof text, names.descriptionFormat, static_cast<unsigned>(d));
  if (!p.SetDevStr(tech, d, REGID_Description, text) ||
      !CTechScanner::SetProxyServer(p, tech, d, media, mediaIndex))
    return false;
  // Starts false, so a query that leaves it untouched counts as no hot swap.
  bool hotswap = false;
  CR4HotswapMulticastSource::IsSupported(&hotswap);
  if (hotswap) {
    // Boards are numbered from 1: index 5 gives 5 / 4 + 1 = 2, hence "dxxxB2".
    std::snprintf(text, sizeof text, "dxxxB%d", mediaIndex / kChannelsPerBoard + 1);
    if (!p.SetDevMulticastGroup(tech, d, text, "R4 Hotswap")) return false;
  }
  return p.SetDevInt(tech, d, REGID_AudioFormatCoding, CODING_Mulaw) &&
         p.SetDevInt(tech, d, REGID_AudioFormatSamplesPerSecond, 8000) &&
         p.SetDevInt(tech, d, REGID_AudioFormatBitsPerSample, 8) &&
         p.SetDevInt(tech, d, REGID_AudioFormatChannelCount, 1);
}

}  // namespace

bool WriteSapiTtsMediaDevices(CTechProfile& p, TECHTYPE tech, const SapiTtsDeviceNames& names,
                              int* count) {
  *count = 0;
  int d = 0;
  for (TECHTYPE media : {TECHTYPE_R4DxMedia, TECHTYPE_WaveMedia}) {
    int n = 0;
    bool exists = false;
    // A technology without a device count adds no devices, while a count that exists but cannot be
    // read fails the scan.
    if (!p.TechIdExists(media, REGID_DevCount, &exists)) return false;
    if (exists && !p.GetTechInt(media, REGID_DevCount, &n)) return false;
    // d runs on across both technologies while i restarts: with two voice channels and one wave
    // device, device 2 is bound to wave device 0. A failure returns with *count still 0, although
    // earlier devices may already be written.
    for (int i = 0; i < n; ++i, ++d)
      if (!WriteDevice(p, tech, d, names, media, i)) return false;
  }
  *count = d;
  return true;
}
