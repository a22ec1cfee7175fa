// Where speech begins and ends in 8,000-samples-per-second telephone audio,
// found by the energy of 10 ms frames: the simulated recognisers' ears.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

namespace speechsim {

enum class Coding { MuLaw, ALaw, Linear16 };  // Linear16: little-endian

// "audio/basic", "audio/x-alaw-basic", "audio/L16;rate=8000".
std::optional<Coding> CodingOfMediaType(std::u16string_view type);
int BytesPerSample(Coding coding);
std::vector<int16_t> Decode(Coding coding, const uint8_t* data, std::size_t length);

class Endpointer {
 public:
  struct Settings {
    int threshold = 400;     // RMS of a frame that counts as speech
    int leadingMs = 300;     // audio kept from before the speech
    int trailingMs = 800;    // silence that ends the speech
    int timeoutMs = 7000;    // no speech before this ends the search
    int maxSpeechMs = 20000;  // speech longer than this is cut off
  };
  enum State { Looking, InSpeech, Ended, TimedOut, TooLong };

  Endpointer(Coding coding, Settings settings) : m_coding(coding), m_settings(settings) {}
  // Takes more audio; appends to 'kept' the bytes from 'leadingMs' before the
  // speech to its end (its closing silence included). Audio after the end is
  // ignored.
  State Feed(const uint8_t* data, std::size_t length, std::vector<uint8_t>* kept);
  State state() const { return m_state; }
  // Sample positions since the start; -1 until known.
  long beginSample() const { return m_begin; }
  long endSample() const { return m_end; }

 private:
  void Frame(const uint8_t* frame, std::vector<uint8_t>* kept);

  Coding m_coding;
  Settings m_settings;
  State m_state = Looking;
  std::vector<uint8_t> m_partial;          // bytes of a frame not yet complete
  std::deque<std::vector<uint8_t>> m_lead;  // recent frames before the speech
  long m_frames = 0;
  long m_begin = -1, m_end = -1;
  int m_silentFrames = 0;
};

}  // namespace speechsim
