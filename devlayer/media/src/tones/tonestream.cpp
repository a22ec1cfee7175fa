// CToneStream: renders its tone as samples: a sine per frequency at its
// level, switched on and off in the tone's cadence.
#include "velim/tonestream.h"
#include <algorithm>
#include <cmath>
#include <new>
#include "g711.h"
#include "velim/enum_names.h"
#include "velim/errors.h"
#include "velim/streammgr.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The stream's format, reduced to what rendering needs.
struct Layout {
  long rate = 0;
  int bytesPerSample = 0;  // per channel
  int channels = 0;
  CODING coding = CODING_Undefined;
};

// Reads the format and refuses what Store cannot write: accepted are linear with 8 or 16 bits, and
// mu-law or A-law with 8. Rate and channels must be positive, since both end up in a divisor.
bool GetLayout(CStream& s, Layout* l) {
  CDataFormat f;
  if (!s.GetFormat(&f)) return false;
  l->rate = f.GetSamplesPerSecond();
  l->channels = f.GetChannelCount();
  l->coding = f.GetCoding();
  const int bits = f.GetBitsPerSample();
  const bool linear = l->coding == CODING_Linear && (bits == 8 || bits == 16);
  const bool g711 = (l->coding == CODING_Mulaw || l->coding == CODING_Alaw) && bits == 8;
  if ((!linear && !g711) || l->rate <= 0 || l->channels <= 0)
    return ERRSTORE(), Err_(2, "Tone stream cannot render format %s %d bits %ld Hz",
                            CodingToStr(l->coding), bits, l->rate);
  l->bytesPerSample = bits / 8;
  return true;
}

// Decibels relative to 16-bit full scale: 0 gives 32767 and -20 gives 3276.7.
double Level(int db) { return 32767.0 * std::pow(10.0, db / 20.0); }

// Writes one sample to every channel, so the channels are identical.
void Store(const Layout& l, int16_t v, unsigned char* out) {
  for (int c = 0; c < l.channels; ++c) {
    switch (l.coding) {
      case CODING_Mulaw: *out++ = g711::MuLawOf(v); break;
      case CODING_Alaw: *out++ = g711::ALawOf(v); break;
      default:
        // Eight-bit linear samples are unsigned with silence at 128: -32768 becomes 0, 0 becomes
        // 128 and 32767 becomes 255. Sixteen-bit samples go out low byte first.
        if (l.bytesPerSample == 1) {
          *out++ = static_cast<unsigned char>((v >> 8) + 128);
        } else {
          *out++ = static_cast<unsigned char>(v & 0xff);
          *out++ = static_cast<unsigned char>((v >> 8) & 0xff);
        }
    }
  }
}

}  // namespace

CToneStream::CToneStream(const CTone& tone) {
  m_Tone.Copy(tone);
  bool has = false;
  char c = 0;
  tone.GetToneChar(&has, &c);
  // Copy leaves the character out, so it is carried over here.
  if (has) m_Tone.SetToneChar(c, tone.IsBuffered());
  SetFormat(CDataFormat(CODING_Linear, 8000, 16, 1));
}

// Samples in the whole tone, or -1 for an endless one.
static long long TotalFrames(const CTone& t, long rate) {
  // A negative on time marks an endless tone; Read and GetLength test for the -1.
  if (t.GetOnTime() < 0) return -1;
  // Times are hundredths of a second: 20 at 8000 Hz is 1600 frames, and 10 off adds 800, so one
  // repetition is 2400. The cast comes first to keep the product from overflowing a narrower type.
  const long long on = static_cast<long long>(t.GetOnTime()) * rate / 100;
  const long long off = static_cast<long long>(std::max(0, t.GetOffTime())) * rate / 100;
  return (on + off) * std::max(1, t.GetRepetitions());
}

// Computes a sample from its absolute frame number alone, so consecutive reads join without a jump
// in phase.
static int16_t Sample(const CTone& t, long rate, long long frame) {
  if (t.GetOnTime() >= 0) {
    const long long on = static_cast<long long>(t.GetOnTime()) * rate / 100;
    const long long period = on + static_cast<long long>(std::max(0, t.GetOffTime())) * rate / 100;
    // With 1600 frames on in a period of 2400, frame 2000 falls in the pause and is silent. The
    // period test avoids a division by zero when both times are 0.
    if (period > 0 && frame % period >= on) return 0;
  }
  const double at = static_cast<double>(frame) / rate;
  double v = Level(t.GetAmp1()) * std::sin(kTwoPi * t.GetFreq1() * at);
  if (t.GetFreq2() != 0) v += Level(t.GetAmp2()) * std::sin(kTwoPi * t.GetFreq2() * at);
  // Two sines at 0 dB can add up to about 65534, beyond 16 bits. Clamping flattens the peak; a
  // bare cast would wrap it to the opposite sign.
  return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

// Renders from where the last read stopped. The format is looked up on every call.
bool CToneStream::Read(void* buffer, long count, long bufferSize, long* read, bool* endOfStream) {
  *read = 0;
  *endOfStream = false;
  Layout l;
  if (!GetLayout(*this, &l)) return false;
  const long frameBytes = l.bytesPerSample * l.channels;
  // Works in whole frames: a count of 5 bytes in 16-bit mono gives 2 frames, and read reports 4.
  long long frames = std::min(count, bufferSize) / frameBytes;
  const long long total = TotalFrames(m_Tone, l.rate);
  if (total >= 0) frames = std::min(frames, total - m_llFrame);
  auto* out = static_cast<unsigned char*>(buffer);
  for (long long i = 0; i < frames; ++i, out += frameBytes)
    Store(l, Sample(m_Tone, l.rate, m_llFrame + i), out);
  m_llFrame += frames;
  *read = static_cast<long>(frames * frameBytes);
  m_lTotalRead += *read;
  // The end is flagged together with the last data, not by an extra empty read. An endless tone
  // never sets it.
  m_bEnd = total >= 0 && m_llFrame >= total;
  *endOfStream = m_bEnd;
  return true;
}

bool CToneStream::IsEndOfStream() { return m_bEnd; }

bool CToneStream::GetTotalReadCount(long* count) {
  *count = m_lTotalRead;
  return true;
}

// The length is worked out in bytes and then converted: 2400 frames of 16-bit mono are 4800 bytes.
bool CToneStream::GetLength(long* length, UNITS units) {
  Layout l;
  if (!GetLayout(*this, &l)) return false;
  const long long total = TotalFrames(m_Tone, l.rate);
  if (total < 0) return ERRSTORE(), Err_(3, "Tone stream: an endless tone has no length");
  return ConvertUnits(static_cast<long>(total * l.bytesPerSample * l.channels), UNITS_Bytes,
                      length, units);
}

bool CToneStream::Clone(CStream** out) const {
  *out = nullptr;
  // The constructor copies the tone with its character; the stream attributes are taken over
  // separately below.
  auto* copy = new (std::nothrow) CToneStream(m_Tone);
  if (copy == nullptr) return ERRSTORE(), Err_(1, "Not enough memory to clone tone stream");
  copy->CopyAttributes(*this);
  *out = copy;
  return true;
}

// The stream keeps its own copy of the tone, so the caller may close the tone afterwards.
bool CStreamMgr::OpenTone(CStream** out, const CTone& tone) {
  *out = new (std::nothrow) CToneStream(tone);
  if (*out == nullptr) return ERRSTORE(), Err_(1, "Not enough memory to clone tone stream");
  return true;
}
