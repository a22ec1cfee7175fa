/*
 * Supplies the list of audio formats to try and builds a test sound for any one of them. Each row
 * describes a format twice, once in the voice library's codes for playing and once in the
 * converter's terms for encoding, and the two halves must agree. MakeTestSound computes a tone as
 * 16-bit linear samples at the row's rate, has it converted in the same buffer and cuts the result
 * to the row's length.
 */
#include "test_sounds.h"

#include <cmath>
#include <numbers>

#include "vendor/voice.h"
#include "velim/converter.h"
#include "velim/cvtmgr.h"
#include "velim/dataformat.h"

// The rows are tested in this order, and their values follow the member order of BoardFormat.
// Lengths run from about 2.8 to 4.2 seconds: the first row has 14016 bytes of 4-bit samples, so
// 28032 samples or 3.5 seconds at 8000 Hz.
const BoardFormat kBoardFormats[] = {
    {"ADPCM\t8Khz Samples/Second\t4 Bits/Sample", DATA_FORMAT_DIALOGIC_ADPCM, DRT_8KHZ, 4, 0x80, 14016, CODING_ADPCM, 8000},
    {"ADPCM\t6Khz Samples/Second\t4 Bits/Sample", DATA_FORMAT_DIALOGIC_ADPCM, DRT_6KHZ, 4, 0x80, 10836, CODING_ADPCM, 6000},
    {"PCM\t11Khz Samples/Second\t8 Bits/Sample", DATA_FORMAT_PCM, DRT_11KHZ, 8, 0x80, 39996, CODING_Linear, 11025},
    {"PCM\t8Khz Samples/Second\t8 Bits/Sample", DATA_FORMAT_PCM, DRT_8KHZ, 8, 0x80, 33600, CODING_Linear, 8000},
    {"PCM\t6Khz Samples/Second\t8 Bits/Sample", DATA_FORMAT_PCM, DRT_6KHZ, 8, 0x80, 20376, CODING_Linear, 6000},
    {"VOX\t11Khz Samples/Second\tA Law", DATA_FORMAT_ALAW, DRT_11KHZ, 8, 0xFF, 32076, CODING_Alaw, 11025},
    {"VOX\t8Khz Samples/Second\tA Law", DATA_FORMAT_ALAW, DRT_8KHZ, 8, 0xFF, 24384, CODING_Alaw, 8000},
    {"VOX\t6Khz Samples/Second\tA Law", DATA_FORMAT_ALAW, DRT_6KHZ, 8, 0xFF, 16848, CODING_Alaw, 6000},
    {"VOX\t11Khz Samples/Second\tMu Law", DATA_FORMAT_MULAW, DRT_11KHZ, 8, 0xD5, 32076, CODING_Mulaw, 11025},
    {"VOX\t8Khz Samples/Second\tMu Law", DATA_FORMAT_MULAW, DRT_8KHZ, 8, 0xD5, 22560, CODING_Mulaw, 8000},
    {"VOX\t6Khz Samples/Second\tMu Law", DATA_FORMAT_MULAW, DRT_6KHZ, 8, 0xD5, 21096, CODING_Mulaw, 6000},
};
const int kBoardFormatCount = static_cast<int>(sizeof kBoardFormats / sizeof kBoardFormats[0]);

std::vector<char> MakeTestSound(const BoardFormat& f) {
  // The sample count follows from the encoded size. For the first row 14016 * 8 / 4 = 28032
  // samples, which need 56064 bytes as 16-bit PCM before encoding.
  const long samples = f.soundBytes * 8 / f.bits;
  std::vector<char> buffer(static_cast<size_t>(samples) * 2);
  auto* pcm = reinterpret_cast<int16_t*>(buffer.data());
  for (long i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(f.hz);
    // The pitch drops after 1.5 seconds. Both tones have completed whole cycles by then (990 and
    // 660), so the wave passes from one to the other without a jump.
    const double tone = t < 1.5 ? 660.0 : 440.0;
    pcm[i] = static_cast<int16_t>(6000.0 * std::sin(2.0 * std::numbers::pi * tone * t));
  }
  CDataFormat from, to;
  from.Set(CODING_Linear, f.hz, 16, 1);
  to.Set(f.coding, f.hz, f.bits, 1);
  CConverter* converter = nullptr;
  bool found = false;
  long produced = 0;
  // The checks run in this order because the converter may be used only once Open has succeeded
  // and found one.
  const bool ok = CCvtMgr::Open(&converter, from, to, &found) && found &&
                  converter->Convert(buffer.data(), static_cast<long>(buffer.size()), static_cast<long>(buffer.size()),
                                     &produced);
  // Closing comes before the failure return, so a converter that was opened is released even when
  // Convert fails.
  if (converter) CCvtMgr::Close(*converter);
  if (!ok) return {};
  buffer.resize(static_cast<size_t>(f.soundBytes), static_cast<char>(f.fill));
  return buffer;
}
