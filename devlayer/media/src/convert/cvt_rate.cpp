// Sample-rate converter: bandlimited interpolation with the filter of
// resample_filter. Time counts input frames with 15 fraction bits; the
// filter table is read with 7 bits of interpolation between its points.
#include <algorithm>
#include <cmath>
#include <numeric>
#include "cvt_internal.h"
#include "resample_filter.h"
#include "velim/converters.h"
#include "velim/ovglobal.h"

using cvt::kSame;
using resample::GetFilter;
using resample::kPerCrossing;
using resample::kWing;

namespace {

// Resamples 16-bit audio block by block. DoConvert puts the kept history before the new input,
// lets Produce filter as many output frames as that span allows, then keeps the tail of the input
// as history for the next call. Time is held relative to the work buffer and moved back after each
// block, so the phase runs on across calls. Output beyond what one call may return waits in
// m_Output, and Reset drops all of this.
constexpr int kTimeBits = 15;
constexpr int64_t kOne = int64_t{1} << kTimeBits;
constexpr uint32_t kPhaseMask = kOne - 1;

// One filter term: interpolated coefficient times sample, rounded to 14 bits less.
inline int32_t Term(const resample::Filter& f, int h, int a, int16_t sample) {
  // The low 7 bits weigh the step to the next table point, so a = 64 lies halfway between two.
  int32_t t = f.coefficient[h] + ((f.difference[h] * a) >> 7);
  t *= sample;
  // Adding half of 2^14 when bit 13 is set rounds to nearest: 8192 becomes 1, 8191 becomes 0.
  if (t & (1 << 13)) t += 1 << 13;
  return t >> 14;
}

// inc -1 runs the left wing from x backwards, +1 the right wing forwards;
// 'stride' is the distance between samples of one channel.
int32_t FilterUp(const resample::Filter& f, const int16_t* x, uint32_t phase, int inc, int stride) {
  int h = static_cast<int>(phase >> 7);
  const int a = static_cast<int>(phase & 0x7F);
  int end = kWing;
  if (inc == 1) {
    --end;
    // On the right the next frame is a whole frame away when phase is 0, but the masked distance
    // wraps to 0; starting one crossing further puts that right.
    if (phase == 0) h += kPerCrossing;
  }
  int32_t v = 0;
  const int step = inc * stride;
  for (; h < end; h += kPerCrossing, x += step) v += Term(f, h, a, *x);
  return v;
}

// As FilterUp, but moves through the table by dhb per input frame instead of a whole crossing. The
// smaller step stretches the filter over more input, which lowers its cutoff to suit the lower
// output rate.
int32_t FilterDown(const resample::Filter& f, const int16_t* x, uint32_t phase, int inc, int stride,
                   uint32_t dhb) {
  uint32_t ho = (phase * dhb) >> kTimeBits;
  uint32_t end = kWing;
  if (inc == 1) {
    --end;
    if (phase == 0) ho += dhb;
  }
  int32_t v = 0;
  const int step = inc * stride;
  for (; (ho >> 7) < end; ho += dhb, x += step)
    v += Term(f, static_cast<int>(ho >> 7), static_cast<int>(ho & 0x7F), *x);
  return v;
}

int16_t Scaled(int64_t v, long scale) {
  const int64_t y = ((v >> 2) * scale + 4096) >> 13;
  // Peaks beyond 16 bits are held at the limit; a plain cast would wrap them to the other sign.
  return static_cast<int16_t>(std::clamp<int64_t>(y, -32768, 32767));
}

// Frames the filter needs on each side of a position, plus 10 to spare. Lowering the rate widens
// the filter, so at half the rate the reach doubles.
long XoffFor(double factor) {
  return static_cast<long>((resample::kTaps + 1) * 0.5 * std::max(1.0, 1.0 / factor) + 10);
}

}  // namespace

const char* CCvt16LinRate::GetName() { return "16LinRate"; }

// The blocks are the reduced ratio of the rates, not whole samples: 44100 to 8000 has divisor 100
// and gives 441 to 80.
bool CCvt16LinRate::GetBlockSizes(long* in, long* out) {
  const long from = From().GetSamplesPerSecond(), to = To().GetSamplesPerSecond();
  const long g = GreatestCommonDivisor(static_cast<int>(from), static_cast<int>(to));
  *in = from / g;
  *out = to / g;
  return true;
}

bool CCvt16LinRate::Clone(CConverter** out) {
  return cvt::CloneAs<CCvt16LinRate>(out, "Cvt16Linrate");
}

bool CCvt16LinRate::IsCompatible(const CDataFormat& f, const CDataFormat& t, bool* ok) {
  *ok = cvt::Fits(f, t, {CODING_Linear, CODING_Linear, 16, 16, kSame, kSame, 0}) &&
        f.GetSamplesPerSecond() > 0 && t.GetSamplesPerSecond() > 0 && f.GetChannelCount() > 0;
  return true;
}

// The history is not built here because its length depends on the rates; DoConvert calls Start on
// the next block.
bool CCvt16LinRate::Reset() {
  m_History.clear();
  m_Output.clear();
  m_bStarted = false;
  return true;
}

// Grows when the rate falls: 34 bytes at ratio 1 or more, (14 + 10) * 2 = 48 at ratio 0.5.
long CCvt16LinRate::ExtraBytes(double ratio) {
  return static_cast<long>((7 * std::max(1.0, 1.0 / ratio) + 10) * 2);
}

void CCvt16LinRate::Start(double factor, long xoff) {
  m_lScale = static_cast<long>(resample::kUnityScale * 0.95);
  // The stretched filter sums more input frames, so its gain rises by 1 / factor and is scaled
  // back here.
  if (factor < 1) m_lScale = static_cast<long>(factor * m_lScale + 0.5);
  // The stream begins with silent frames, so the filter has something to read to the left of the
  // first position.
  m_History.assign(2 * xoff * From().GetChannelCount(), 0);
  m_lTime = xoff * kOne;
  m_bStarted = true;
}

void CCvt16LinRate::Produce(double factor, long positions, int channels) {
  const resample::Filter& f = GetFilter();
  // Input time between two output frames: 8000 to 16000 gives 16384, half a frame; 16000 to 8000
  // gives 65536, two frames.
  const auto dtb = static_cast<int64_t>(kOne / factor + 0.5);
  const double dh = std::min<double>(kPerCrossing, kPerCrossing * factor);
  const auto dhb = static_cast<uint32_t>(static_cast<uint16_t>(dh * 128 + 0.5));
  const int64_t end = m_lTime + positions * kOne;
  size_t o = m_Output.size();
  // Makes room for slightly more than the loop can write, after frames still waiting from earlier
  // calls; the resize at the end cuts off the rest.
  m_Output.resize(o + static_cast<size_t>((positions * kOne / dtb + 2) * channels));
  for (; m_lTime < end; m_lTime += dtb) {
    const int16_t* x = m_Work.data() + (m_lTime >> kTimeBits) * channels;
    const auto phase = static_cast<uint32_t>(m_lTime & kPhaseMask);
    // Distance to the following frame, which is 0 and not a whole frame when the phase is 0; the
    // filters allow for that.
    const auto back = static_cast<uint32_t>(-m_lTime & kPhaseMask);
    for (int c = 0; c < channels; ++c) {
      const int64_t v = factor >= 1 ? FilterUp(f, x + c, phase, -1, channels) +
                                          FilterUp(f, x + c + channels, back, 1, channels)
                                    : FilterDown(f, x + c, phase, -1, channels, dhb) +
                                          FilterDown(f, x + c + channels, back, 1, channels, dhb);
      m_Output[o++] = Scaled(v, m_lScale);
    }
  }
  m_Output.resize(o);
}

// The history always holds 2 x Xoff frames (one less after a creep), so the
// filter never reads outside the work buffer.
bool CCvt16LinRate::DoConvert(void* buffer, long bytes, long* out) {
  const double factor =
      static_cast<double>(To().GetSamplesPerSecond()) / From().GetSamplesPerSecond();
  if (factor == 1.0) return *out = bytes, true;
  const int channels = From().GetChannelCount();
  const long xoff = XoffFor(factor);
  const long n = bytes / (2 * channels);
  // A block shorter than twice the filter's reach is refused before any state changes.
  if (n < 2 * xoff) return false;
  if (!m_bStarted) Start(factor, xoff);

  auto* p = static_cast<uint8_t*>(buffer);
  m_Work.resize(m_History.size() + n * channels);
  std::memcpy(m_Work.data(), m_History.data(), m_History.size() * 2);
  std::memcpy(m_Work.data() + m_History.size(), p, n * channels * 2);
  const long held = static_cast<long>(m_History.size()) / channels;
  // Positions start Xoff frames in and stop Xoff before the end. With a full history of 2 x Xoff
  // this equals n.
  const long positions = held + n - 2 * xoff;
  Produce(factor, positions, channels);

  m_lTime -= positions * kOne;
  long xp = xoff + positions;
  // The last step can pass the end by whole frames. From 16000 to 8000 with 81 positions, time
  // stops at 82, so creep is 1 and the next history starts one frame later.
  const long creep = static_cast<long>(m_lTime >> kTimeBits) - xoff;
  if (creep != 0) {
    m_lTime -= creep * kOne;
    xp += creep;
  }
  m_History.assign(m_Work.begin() + (xp - xoff) * channels, m_Work.end());

  long cap = 0;
  OutputBytesFor(bytes, &cap);
  // No more is returned than Convert checked the buffer for; the surplus frames stay queued for
  // the next call.
  const long frames = std::min<long>(cap / (2 * channels),
                                     static_cast<long>(m_Output.size()) / channels);
  std::memcpy(p, m_Output.data(), frames * channels * 2);
  m_Output.erase(m_Output.begin(), m_Output.begin() + frames * channels);
  *out = 2 * frames * channels;
  return true;
}
