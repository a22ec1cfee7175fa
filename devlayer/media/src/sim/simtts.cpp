// The simulated text-to-speech device: each character of the text becomes
// 100 ms of a tone of its own, played by the media partner.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "simdevclasses.h"
#include "velim/errors.h"
#include "velim/handlefactory.h"
#include "velim/streammgr.h"

namespace {

// Speaks by turning the whole text into PCM in memory and handing it to the media partner as a
// stream. DoSpeakMemory reads the text, renders it at the current volume, fills a buffered stream
// and starts MediaPlay; OnMediaCommandComplete later sets the device idle. m_spoken holds the
// length of the text and m_elapsed what is reported as spoken, so both must be set before the play
// begins.
#define SIMTTSSTORE() ErrStore("SimTts", __LINE__)
constexpr long kRate = 8000;
constexpr long kSamplesPerChar = kRate / 10;

// Does nothing on open and close: ChooseSpeakMode always picks memory, but the handle factory
// needs a handle type.
class CSimTtsHandle : public CStreamHandle {
 public:
  bool Open(const CStream&, bool) override { return true; }
  bool Close() override { return true; }
};

std::vector<char> ReadText(CStream& s) {
  std::vector<char> text;
  char buf[1024];
  for (bool end = false; !end;) {
    long got = 0;
    // An empty read also ends the loop, which would otherwise spin on a stream that gives neither
    // data nor its end.
    if (!s.Read(buf, sizeof buf, sizeof buf, &got, &end) || got == 0) break;
    text.insert(text.end(), buf, buf + got);
  }
  return text;
}

// Blanks are silence; other characters a tone between 400 and 1,670 Hz.
void Render(const std::vector<char>& text, int volume, std::vector<std::int16_t>* pcm) {
  // Volume 100 gives a peak of 10,000, well inside 16 bits; the clamp keeps that true for whatever
  // DoSetVolume stored.
  const double amplitude = 100.0 * std::clamp(volume, 0, 100);
  for (char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    // 'A' is 65, so 400 + 650 = 1,050 Hz. The unsigned cast keeps characters above 127 from giving
    // a negative remainder.
    const double hz = 400.0 + 10.0 * (static_cast<unsigned char>(c) % 128);
    for (long i = 0; i < kSamplesPerChar; ++i)
      pcm->push_back(blank ? 0
                           : static_cast<std::int16_t>(
                                 amplitude * std::sin(2 * std::numbers::pi * hz * i / kRate)));
  }
}

}  // namespace

bool CSimTts::DoOpen() { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
bool CSimTts::DoClose() { return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__); }
bool CSimTts::DoReset() { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
bool CSimTts::DoAbort() { return SetState(DEVSTATE_Idle, false, __FILE__, __LINE__); }

bool CSimTts::GetDependentServerResType(RESTYPE* res) { return *res = RESTYPE_Media, true; }
bool CSimTts::NeedMedia(bool* need) { return *need = true, true; }

bool CSimTts::DoSpeakHandle(const char*) {
  return SIMTTSSTORE(), Err(1, "The simulated speech device speaks through its media partner only");
}

bool CSimTts::DoSpeakMemory(const char* termDigits) {
  CStream* text = nullptr;
  if (!GetStream(&text)) return false;
  const std::vector<char> chars = ReadText(*text);
  std::vector<std::int16_t> pcm;
  Render(chars, m_volume, &pcm);
  CDataFormat format(CODING_Linear, kRate, 16, 1);
  CStream* audio = nullptr;
  const long bytes = static_cast<long>(pcm.size() * sizeof(std::int16_t));
  long written = 0;
  // Each step runs only if the one before succeeded. For an empty text bytes is 0 and the buffer
  // is still 2 bytes long.
  bool ok = CStreamMgr::OpenBufferedStream(&audio, format, false) &&
            audio->SetBufferSize(bytes + 2) && audio->Write(pcm.data(), bytes, &written) &&
            written == bytes && audio->SetEndOfStream();
  m_elapsed = 0;
  m_spoken = static_cast<long>(chars.size());
  ok = ok && MediaPlay(*audio, termDigits);
  CStreamMgr::Close(audio);
  return ok;
}

bool CSimTts::OnMediaCommandComplete(bool success) {
  // Elapsed characters jump from 0 to the full count on success; a failed or aborted play leaves
  // 0.
  if (success) m_elapsed = m_spoken;
  return SetState(DEVSTATE_Idle, success, __FILE__, __LINE__);
}

bool CSimTts::DoGetSpeakElapsedChars(long* chars) { return *chars = m_elapsed, true; }
bool CSimTts::DoGetSpeed(int* speed) { return *speed = m_speed, true; }
bool CSimTts::DoSetSpeed(int speed) { return m_speed = speed, true; }
bool CSimTts::DoGetVolume(int* volume) { return *volume = m_volume, true; }
// Stored as given and used from the next DoSpeakMemory on; audio already rendered keeps its
// volume.
bool CSimTts::DoSetVolume(int volume) { return m_volume = volume, true; }
bool CSimTts::DoSetPersonality(int) { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }

bool CSimTts::GetStreamHandleFactory(CStreamHandleFactory** out) {
  static TStreamHandleFactory<CSimTtsHandle> f;
  *out = &f;
  return true;
}

bool CSimTts::ChooseSpeakMode(CStream*, bool* handle, bool* memory, bool* convert, CDataFormat&) {
  *handle = false;
  *memory = true;
  *convert = false;
  return true;
}

bool CSimTts::ExposeSegment(bool* expose) { return *expose = true, true; }
