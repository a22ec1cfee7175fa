/*
 * Cuts one utterance out of a stream of telephone audio. Feed gathers bytes from chunks of any
 * size into 10 ms frames, and Frame judges each by its RMS energy. Quiet frames before the speech
 * wait in a short queue; the first loud one moves them to the caller's buffer, and later frames
 * follow until enough silence or the length limit. The end states are final, so one Endpointer
 * serves one search.
 */
#include "endpointer.h"

#include <cmath>

#include "g711.h"

namespace speechsim {

namespace {
constexpr int kFrameSamples = 80;  // 10 ms
constexpr int kFrameMs = 10;
}  // namespace

std::optional<Coding> CodingOfMediaType(std::u16string_view type) {
  if (type == u"audio/basic") return Coding::MuLaw;
  if (type == u"audio/x-alaw-basic") return Coding::ALaw;
  // Only the first nine characters are compared, so parameters such as ;rate=8000 may follow.
  if (type.substr(0, 9) == u"audio/L16") return Coding::Linear16;
  return std::nullopt;
}

int BytesPerSample(Coding coding) { return coding == Coding::Linear16 ? 2 : 1; }

std::vector<int16_t> Decode(Coding coding, const uint8_t* data, std::size_t length) {
  std::vector<int16_t> samples;
  if (coding == Coding::Linear16) {
    // Joins the low byte first; an odd byte at the end is dropped.
    for (std::size_t i = 0; i + 1 < length; i += 2) samples.push_back(static_cast<int16_t>(data[i] | (data[i + 1] << 8)));
  } else {
    for (std::size_t i = 0; i < length; ++i)
      samples.push_back(coding == Coding::MuLaw ? g711::LinearOfMuLaw(data[i]) : g711::LinearOfALaw(data[i]));
  }
  return samples;
}

Endpointer::State Endpointer::Feed(const uint8_t* data, std::size_t length, std::vector<uint8_t>* kept) {
  const std::size_t frameBytes = kFrameSamples * BytesPerSample(m_coding);
  // The state is tested again for every byte, so the rest of a chunk is ignored once a frame ends
  // the search.
  for (std::size_t i = 0; i < length && (m_state == Looking || m_state == InSpeech); ++i) {
    m_partial.push_back(data[i]);
    if (m_partial.size() == frameBytes) {
      Frame(m_partial.data(), kept);
      m_partial.clear();
    }
  }
  return m_state;
}

void Endpointer::Frame(const uint8_t* frame, std::vector<uint8_t>* kept) {
  const std::size_t frameBytes = kFrameSamples * BytesPerSample(m_coding);
  const std::vector<int16_t> samples = Decode(m_coding, frame, frameBytes);
  double energy = 0;
  for (int16_t s : samples) energy += double(s) * s;
  const bool loud = std::sqrt(energy / samples.size()) > m_settings.threshold;
  ++m_frames;
  if (m_state == Looking) {
    if (!loud) {
      m_lead.emplace_back(frame, frame + frameBytes);
      // With leadingMs at 300 the queue keeps the latest 30 frames.
      if (static_cast<int>(m_lead.size()) > m_settings.leadingMs / kFrameMs) m_lead.pop_front();
      if (m_frames * kFrameMs >= m_settings.timeoutMs) m_state = TimedOut;
      return;
    }
    m_state = InSpeech;
    // m_frames already counts this frame: if the 31st is the first loud one, speech begins at
    // sample 30 * 80 = 2400. The lead kept before it does not move this position.
    m_begin = (m_frames - 1) * kFrameSamples;
    for (const auto& lead : m_lead) kept->insert(kept->end(), lead.begin(), lead.end());
    m_lead.clear();
  }
  kept->insert(kept->end(), frame, frame + frameBytes);
  m_silentFrames = loud ? 0 : m_silentFrames + 1;
  if (m_silentFrames * kFrameMs >= m_settings.trailingMs) {
    m_state = Ended;
    // The end is where the closing silence began: 200 frames with the last 80 quiet give 120 * 80
    // = 9600.
    m_end = (m_frames - m_silentFrames) * kFrameSamples;
  } else if ((m_frames * kFrameSamples - m_begin) / 8 >= m_settings.maxSpeechMs) {
    m_state = TooLong;
    m_end = m_frames * kFrameSamples;
  }
}

}  // namespace speechsim
