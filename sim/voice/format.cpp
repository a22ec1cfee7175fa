// Audio formats and their byte rates.
#include "voice/format.h"

#include <cstdlib>

namespace simboard {
namespace {

struct CodingRow {
  Coding coding;
  const char* name;
  uint16_t dataFormat;  // DX_XPB.wDataFormat
  int bits;             // 0: any width the XPB gives
};

// One row per coding: its name, its XPB data format and its sample width.
constexpr CodingRow kCodings[] = {
    {Coding::Adpcm, "adpcm", DATA_FORMAT_DIALOGIC_ADPCM, 4},
    {Coding::Mulaw, "mulaw", DATA_FORMAT_MULAW, 8},
    {Coding::Alaw, "alaw", DATA_FORMAT_ALAW, 8},
    {Coding::Linear8, "pcm8", DATA_FORMAT_PCM, 8},
    {Coding::Linear16, "pcm16", DATA_FORMAT_PCM, 16},
    {Coding::ImaAdpcm, "ima", DATA_FORMAT_IMA_ADPCM, 4},
    {Coding::G726, "g726", DATA_FORMAT_G726, 4},
    {Coding::G721, "g721", DATA_FORMAT_G721, 4},
    {Coding::Gsm, "gsm", DATA_FORMAT_GSM610_MICROSOFT, 0},
    {Coding::TrueSpeech, "truespeech", DATA_FORMAT_TRUESPEECH, 0},
};

// Each Coding has a row, so the fallback to the first one, ADPCM, serves only a value outside the
// enum. A new coding needs its row here, or it would be named as ADPCM.
const CodingRow& RowOf(Coding c) {
  for (const CodingRow& r : kCodings)
    if (r.coding == c) return r;
  return kCodings[0];
}

}  // namespace

// The frame-based codings have bits 0, so the general formula would give them a rate of 0.
// Multiplying before dividing keeps the integer result close: Gsm at 8000 gives 1625, TrueSpeech
// 1066, and 4-bit ADPCM at 6000 gives 3000.
int AudioFormat::ByteRate() const {
  switch (coding) {
    case Coding::Gsm: return rate * 65 / 320;        // 65 bytes per 320 samples
    case Coding::TrueSpeech: return rate * 32 / 240;  // 32 bytes per 240 samples
    default: return rate * bits / 8;
  }
}

std::string AudioFormat::Name() const { return std::string(RowOf(coding).name) + "/" + std::to_string(rate); }

AudioFormat BusFormat() { return {Coding::Mulaw, 8000, 8}; }

// Starts from the default 4-bit ADPCM. PM_ALAW counts only together with MD_PCM; PM_SR8 works for
// either coding.
AudioFormat FormatOfMode(unsigned mode) {
  AudioFormat f;
  f.rate = mode & PM_SR8 ? 8000 : 6000;
  if (mode & MD_PCM) {
    f.coding = mode & PM_ALAW ? Coding::Alaw : Coding::Mulaw;
    f.bits = 8;
  }
  return f;
}

bool FormatOfXpb(const DX_XPB& xpb, AudioFormat* out) {
  AudioFormat f;
  switch (xpb.nSamplesPerSec) {
    case DRT_6KHZ: f.rate = 6000; break;
    case DRT_8KHZ: f.rate = 8000; break;
    case DRT_11KHZ: f.rate = 11025; break;
    default: return false;
  }
  bool found = false;
  for (const CodingRow& r : kCodings) {
    if (r.dataFormat != xpb.wDataFormat) continue;
    // PCM has two rows, told apart by width: 16 selects Linear16, and anything else, 0 included,
    // falls to Linear8.
    if (r.coding == Coding::Linear8 && xpb.wBitsPerSample == 16) continue;
    if (r.coding == Coding::Linear16 && xpb.wBitsPerSample != 16) continue;
    f.coding = r.coding;
    f.bits = r.bits;
    found = true;
    break;
  }
  if (!found) return false;
  // A width of 0 accepts the row's own. PCM with 12 bits matched Linear8 above and is refused
  // here.
  if (f.bits && xpb.wBitsPerSample && xpb.wBitsPerSample != f.bits) return false;
  if ((f.coding == Coding::Gsm || f.coding == Coding::TrueSpeech) && f.rate != 8000) return false;
  *out = f;
  return true;
}

bool ParseFormat(const std::string& name, AudioFormat* out) {
  size_t slash = name.find('/');
  std::string coding = name.substr(0, slash);
  // A name without a slash means 8000. Text that is no number reads as 0 and fails the rate check.
  int rate = slash == std::string::npos ? 8000 : std::atoi(name.c_str() + slash + 1);
  if (rate != 6000 && rate != 8000 && rate != 11025) return false;
  for (const CodingRow& r : kCodings) {
    if (coding != r.name) continue;
    *out = {r.coding, rate, r.bits};
    return true;
  }
  return false;
}

}  // namespace simboard
