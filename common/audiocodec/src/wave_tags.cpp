/*
 * Maps wave format tags to names and back by scanning one table from the top, so row order decides
 * which name a tag gets.
 */
#include "wave_tags.h"

#include <cstdio>

// Tag 17 has two rows: it is reported as DVI_ADPCM, the earlier one, yet IMA_ADPCM also converts
// to 17.
const WaveTag kWaveTags[] = {
    {1, "PCM"},
    {2, "ADPCM"},
    {5, "IBM_CVSD"},
    {6, "ALAW"},
    {7, "MULAW"},
    {16, "OKI_ADPCM"},
    {17, "DVI_ADPCM"},
    {17, "IMA_ADPCM"},
    {18, "MEDIASPACE_ADPCM"},
    {19, "SIERRA_ADPCM"},
    {20, "G723_ADPCM"},
    {21, "DIGISTD"},
    {22, "DIGIFIX"},
    {23, "DIALOGIC_OKI_ADPCM"},
    {32, "YAMAHA_ADPCM"},
    {33, "SONARC"},
    {34, "DSPGROUP_TRUESPEECH"},
    {35, "ECHOSC1"},
    {36, "AUDIOFILE_AF36"},
    {37, "APTX"},
    {38, "AUDIOFILE_AF10"},
    {48, "DOLBY_AC2"},
    {49, "GSM610"},
    {51, "ANTEX_ADPCME"},
    {52, "CONTROL_RES_VQLPC"},
    {53, "DIGIREAL"},
    {54, "DIGIADPCM"},
    {55, "CONTROL_RES_CR10"},
    {56, "NMS_VBXADPCM"},
    {57, "CS_IMAADPCM"},
    {64, "G721_ADPCM"},
    {80, "MPEG"},
    {512, "CREATIVE_ADPCM"},
    {514, "CREATIVE_FASTSPEECH8"},
    {515, "CREATIVE_FASTSPEECH10"},
    {768, "FM_TOWNS_SND"},
    {4096, "OLIGSM"},
    {4097, "OLIADPCM"},
    {4098, "OLICELP"},
    {4099, "OLISBC"},
    {4100, "OLIOPR"},
};
const int kWaveTagCount = static_cast<int>(sizeof kWaveTags / sizeof kWaveTags[0]);

const char* FindWaveTagName(uint16_t tag) {
  for (const WaveTag& row : kWaveTags)
    if (row.tag == tag) return row.name;
  return nullptr;
}

std::string WaveTagName(uint16_t tag) {
  if (const char* name = FindWaveTagName(tag)) return name;
  char text[16];
  // Two digits are the minimum: tag 3 gives 0x03 and tag 65535 gives 0xFFFF. WaveTagByName does
  // not take this form back.
  std::snprintf(text, sizeof text, "0x%02X", tag);
  return text;
}

bool WaveTagByName(const std::string& name, uint16_t* tag) {
  for (const WaveTag& row : kWaveTags) {
    if (name == row.name) {
      *tag = row.tag;
      return true;
    }
  }
  // The caller's tag keeps its old value here.
  return false;
}
