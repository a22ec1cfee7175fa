// The channel format and the played-position estimate of the devices.
#include "velim/sapittsaudio.h"

#include <algorithm>

#include "platform/process.h"
#include "velim/dataformat.h"
#include "velim/dev.h"
#include "velim/stream.h"

namespace {
constexpr long kPartnerBufferedBytes = 32768;
constexpr long kBytesPerMs = 8;
}  // namespace

bool ReadSapiChannelFormat(CDev& dev, CDataFormat* format) {
  // The order of the rows matters, because the values are passed to Set by index.
  struct Field {
    REGID id;
    int fallback;
    int value;
  } fields[] = {{REGID_AudioFormatCoding, CODING_Mulaw, 0},
                {REGID_AudioFormatSamplesPerSecond, 8000, 0},
                {REGID_AudioFormatBitsPerSample, 8, 0},
                {REGID_AudioFormatChannelCount, 1, 0}};
  for (Field& f : fields) {
    if (!dev.GetDevInt(f.id, &f.value)) return false;
    if (f.value == 0) f.value = f.fallback;
  }
  return format->Set(static_cast<CODING>(fields[0].value), fields[1].value, fields[2].value, fields[3].value);
}

long EstimatePlayedOffset(CStream& stream) {
  long start = -1, length = 0;
  unsigned long time = 0;
  if (!stream.GetLastBufferReadInfo(&start, &length, &time) || start < 0) return -1;
  const long since = static_cast<long>(GetTickCount() - time);
  // A read at 40000 that was 500 ms ago gives 40000 - 32768 + 500 * 8 = 11232.
  const long played = std::max(start - kPartnerBufferedBytes, 0L) + since * kBytesPerMs;
  // Playback cannot have passed the last byte read, so a long pause stops the estimate at start +
  // length - 1. The floor of 0 keeps an empty first read from giving -1, which means no read yet.
  return std::max(std::min(played, start + length - 1), 0L);
}
