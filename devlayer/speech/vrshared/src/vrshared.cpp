/*
 * Decides which prompt formats a voice channel can take unconverted, and writes recogniser entries
 * into the profile. The scan walks the voice channels already in the profile, so the media scan
 * must have run before it. Each channel with barge-in gets the next free device number, and the
 * two numberings drift apart as channels are skipped.
 */
#include "velim/vrshared.h"

#include <cstdio>

#include "velim/dataformat.h"
#include "velim/profile.h"
#include "velim/r4hotswapsource.h"
#include "velim/scanmgr.h"

bool IsBoardPromptFormat(const CDataFormat& f) {
  const CODING c = f.GetCoding();
  const int bits = f.GetBitsPerSample();
  return f.GetSamplesPerSecond() == 8000 && f.GetChannelCount() == 1 &&
         ((c == CODING_ADPCM && bits == 4) || ((c == CODING_Mulaw || c == CODING_Alaw) && bits == 8));
}

namespace {

bool WriteDevice(CTechProfile& p, TECHTYPE tech, int device, int channel, const char* nameFormat,
                 const char* descriptionFormat) {
  char name[32], description[1024];
  std::snprintf(name, sizeof name, nameFormat, static_cast<unsigned>(device));
  std::snprintf(description, sizeof description, descriptionFormat, static_cast<unsigned>(device));
  if (!CTechScanner::SetProxyServer(p, tech, device, TECHTYPE_R4DxMedia, channel) ||
      !p.SetDevStr(tech, device, REGID_DevName, name) || !p.SetDevStr(tech, device, REGID_Description, description))
    return false;
  bool hotswap = false;
  // A failed query is treated like missing hot swap: the device is complete without a group.
  if (!CR4HotswapMulticastSource::IsSupported(&hotswap) || !hotswap) return true;
  char group[32];
  // Uses the channel, not the device number, since the board follows from the channel: channel 5
  // is on board 5 / 4 + 1 = 2.
  std::snprintf(group, sizeof group, "dxxxB%d", channel / 4 + 1);
  return p.SetDevMulticastGroup(tech, device, group, "R4 Hotswap");
}

}  // namespace

bool WriteBargeInRecognisers(CTechProfile& p, TECHTYPE tech, const char* nameFormat, const char* descriptionFormat,
                             int* count) {
  int channels = 0;
  if (!p.GetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, &channels)) return false;
  int device = 0;
  for (int j = 0; j < channels; ++j) {
    bool bargeIn = false;
    // An unreadable flag skips the channel instead of failing the scan. With barge-in on channels
    // 1 and 3 alone, device 0 gets channel 1 and device 1 gets channel 3.
    if (!p.GetDevBool(TECHTYPE_R4DxMedia, j, REGID_R4DxSupportsBargeIn, &bargeIn) || !bargeIn) continue;
    if (!WriteDevice(p, tech, device, j, nameFormat, descriptionFormat)) return false;
    ++device;
  }
  *count = device;
  return true;
}
