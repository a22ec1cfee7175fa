// CSilenceStream: silence with a fade down from, and back up to, the last
// real sample.
#include "velim/silencestream.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "velim/errors.h"

// Produces silence joined to real audio by two ramps, one falling from the last real sample to
// zero and one rising back to it. Write hands audio to InterpolateSilence, which builds both ramps
// in m_Ramp while the stream is Idle. SetState then moves the stream through Starting, Pure and
// Ending, and Read picks the producer for the current state. The start and end producers share
// m_lRampPos, a byte offset into the ramps, so a fade cut short can turn round where it stands.
CSilenceStream::CSilenceStream() {
  ERRSTORE();
  Warn_(25, "Default ctor for CSilenceStream being used");
  SetFormat(CDataFormat(CODING_Linear, 8000, 16, 1));
}

// Takes just the sample rate from the caller's format: the samples are 16-bit linear mono, since
// the ramp code works in two-byte steps. m_bOk is set last, after both steps have succeeded.
CSilenceStream::CSilenceStream(const CDataFormat& format) {
  if (!SetFormat(CDataFormat(CODING_Linear, format.GetSamplesPerSecond(), 16, 1))) {
    ERRSTORE();
    Err_(22, "Internal Error: Unable to set format.");
    return;
  }
  if (!Initialise()) {
    ERRSTORE();
    Err_(23, "Internal Error: Unable to initialize after change in format.");
    return;
  }
  m_bOk = true;
}

bool CSilenceStream::Initialise() {
  CDataFormat format;
  if (!GetFormat(&format)) return ERRSTORE(), Err_(1, "Internal Error: Unable to retrieve data format."), false;
  const long rate = format.GetSamplesPerSecond();
  // Below 50 samples per second a 20 ms frame holds no sample.
  if (rate < 50) return ERRSTORE(), Err_(2, "Internal Error: Audio sample rate invalid."), false;
  m_lFrameSamples = rate / 50;
  m_lFrameBytes = m_lFrameSamples * 2;
  // At 8000 samples per second a frame is 160 samples and the step is 32768 / 160 = 204, so even a
  // full-scale sample fades out within one frame. m_Ramp holds two frames, one for each direction.
  m_lRampStep = 32768 / m_lFrameSamples;
  m_Ramp.assign(static_cast<size_t>(2 * m_lFrameSamples), 0);
  m_lState = Idle;
  m_lRampLength = 0;
  m_lRampPos = 0;
  m_pPartner = nullptr;
  m_bInterpolated = false;
  return true;
}

bool CSilenceStream::SetPartner(CStream* partner) {
  m_pPartner = partner;
  return partner != nullptr;
}

bool CSilenceStream::SetState(long state) {
  switch (state) {
    case Idle:
      // Idle may be entered from any state. It drops the ramps, so the next fade needs a new
      // InterpolateSilence.
      m_lRampPos = 0;
      m_lRampLength = 0;
      break;
    case Starting:
      if (m_lState != Idle) return ERRSTORE(), Err_(4, "Internal Error: Only Idle=>Starting permitted"), false;
      break;
    case Pure:
      if (m_lState != Starting) return ERRSTORE(), Err_(5, "Internal Error: Only Starting=>Pure permitted"), false;
      break;
    case Ending:
      if (m_lState != Starting && m_lState != Pure) {
        ERRSTORE();
        return Err_(6, "Internal Error: Only Starting=>Ending or Pure=>Ending permitted"), false;
      }
      DiscardPartnerData();
      break;
    default:
      return ERRSTORE(), Err_(24, "Internal Error: Unknown state to transition to"), false;
  }
  m_lState = state;
  return true;
}

bool CSilenceStream::InterpolateSilence(const void* data, long bytes) {
  if (m_lState != Idle) return ERRSTORE(), Err_(9, "Internal Error: Wrong state - Silence Stream is not Idle."), false;
  if (bytes < 2) {
    ERRSTORE();
    return Err_(7, "Internal Error: Not enough input audio available to interpolate"), false;
  }
  const auto* p = static_cast<const unsigned char*>(data) + bytes - 2;
  const long s = static_cast<short>(p[0] | p[1] << 8);
  // Dividing by the step plus one keeps n within a frame and stops the ramp from crossing zero. At
  // 8000 samples per second a last sample of 1000 gives 1000 / 205 + 1 = 5, so the table holds
  // 796, 592, 388, 184, 0 and then 184, 388, 592, 796, 1000.
  const long n = std::labs(s) / (m_lRampStep + 1) + 1;
  const long d = s >= 0 ? m_lRampStep : -m_lRampStep;
  for (long k = 1; k < n; ++k) {
    m_Ramp[static_cast<size_t>(k - 1)] = static_cast<short>(s - k * d);
    m_Ramp[static_cast<size_t>(2 * n - 1 - k)] = static_cast<short>(s - k * d);
  }
  m_Ramp[static_cast<size_t>(n - 1)] = 0;
  m_Ramp[static_cast<size_t>(2 * n - 1)] = static_cast<short>(s);
  m_lRampLength = n;
  m_bInterpolated = true;
  return true;
}

bool CSilenceStream::Write(const void* buffer, long count, long* written) {
  *written = 0;
  if (!InterpolateSilence(buffer, count))
    return ERRSTORE(), Err_(21, "Internal Error: Call to InterpolateSilence failed."), false;
  *written = count;
  return true;
}

void CSilenceStream::CopyRamp(unsigned char* out, long from, long bytes) const {
  for (long i = 0; i < bytes; i += 2) {
    const auto v = static_cast<unsigned short>(m_Ramp[static_cast<size_t>((from + i) / 2)]);
    out[i] = static_cast<unsigned char>(v);
    out[i + 1] = static_cast<unsigned char>(v >> 8);
  }
}

bool CSilenceStream::GetStartSilence(unsigned char* out, long count, long* produced) {
  if (m_lState != Starting)
    return ERRSTORE(), Err_(11, "Internal Error: Wrong State - Silence Stream is not Starting"), false;
  m_bInterpolated = false;
  const long half = 2 * m_lRampLength;
  // Cut to whole samples. What the ramp does not fill is zeroed, so the caller gets the full count
  // even when the fade ends inside this read.
  const long ramp = std::clamp(half - m_lRampPos, 0L, count) & ~1L;
  CopyRamp(out, m_lRampPos, ramp);
  std::memset(out + ramp, 0, static_cast<size_t>(count - ramp));
  m_lRampPos += ramp;
  *produced = count;
  if (m_lRampPos >= half && !SetState(Pure))
    return ERRSTORE(), Err_(10, "Internal Error: Unable to change state to Pure"), false;
  return true;
}

bool CSilenceStream::GetPureSilence(unsigned char* out, long count, long* produced) {
  if (m_lState != Idle && m_lState != Pure)
    return ERRSTORE(), Err_(13, "Internal Error: Wrong State - Silence Stream is not Pure."), false;
  std::memset(out, 0, static_cast<size_t>(count));
  *produced = count;
  return true;
}

bool CSilenceStream::GetEndSilence(unsigned char* out, long count, long* produced, bool* endOfStream) {
  if (m_lState != Ending)
    return ERRSTORE(), Err_(15, "Internal Error: Wrong State - Silence Stream is not Ending"), false;
  const long half = 2 * m_lRampLength, whole = 2 * half;
  long done = 0;
  if (m_lRampPos < half) {
    if (count >= whole - m_lRampPos) {
      done = half - m_lRampPos;
      CopyRamp(out, m_lRampPos, done);
      m_lRampPos = half;
    } else {
      if (count > m_lRampPos) {
        // Falls for about half of this read and rises for the rest. With the ramp for 1000 shown
        // above, position 4 and a count of 8, mid is 8: 388 and 184 are played, the mirrored
        // position is 20 - 8 = 12, and 388 and 592 follow.
        const long mid = std::min(half, (m_lRampPos + m_lRampPos + count) / 2) & ~1L;
        done = std::max(0L, mid - m_lRampPos);
        CopyRamp(out, m_lRampPos, done);
        m_lRampPos += done;
      }
      // The rise mirrors the fall, so this offset continues one step above the last level played.
      // When count is no larger than the position, the turn happens at once.
      m_lRampPos = whole - m_lRampPos;
    }
  }
  const long take = std::min(count - done, whole - m_lRampPos) & ~1L;
  CopyRamp(out + done, m_lRampPos, take);
  m_lRampPos += take;
  *produced = done + take;
  // The rise is complete: the stream goes back to Idle, ready for another Write, and this is where
  // it reports its end.
  if (m_lRampPos >= whole) {
    SetState(Idle);
    *endOfStream = true;
  }
  return true;
}

bool CSilenceStream::Read(void* buffer, long count, long bufferSize, long* read, bool* endOfStream) {
  *read = 0;
  *endOfStream = false;
  if (count > bufferSize) return ERRSTORE(), Err_(16, "size of buffer is less than requested bytes"), false;
  auto* out = static_cast<unsigned char*>(buffer);
  switch (m_lState) {
    case Starting:
      if (!GetStartSilence(out, count, read))
        return ERRSTORE(), Err_(18, "Internal Error: Call to GetStartSilence failed."), false;
      return true;
    case Idle:
    case Pure:
      if (!GetPureSilence(out, count, read))
        return ERRSTORE(), Err_(17, "Internal Error: Call to GetPureSilence failed."), false;
      return true;
    case Ending:
      if (!GetEndSilence(out, count, read, endOfStream))
        return ERRSTORE(), Err_(19, "Internal Error: Call to GetEndSilence failed."), false;
      return true;
    default:
      return ERRSTORE(), Err_(20, "Internal Error: Unknown Silence Stream state."), false;
  }
}
