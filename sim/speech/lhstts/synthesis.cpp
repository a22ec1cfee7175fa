// espeak-ng behind the engine's synthesis, and the output conversions.
#include "synthesis.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "g711.h"
#include "speech/lhstts.h"

namespace lhsim {
namespace {

// espeak-ng keeps one state for the whole process, so this lock covers its calls as well as the
// globals below. Instances therefore synthesise one after another.
std::mutex g_synthLock;
bool g_ready = false;
// The synthesis running under g_synthLock.
std::vector<int16_t>* g_out = nullptr;
const std::atomic<bool>* g_stop = nullptr;

// espeak-ng calls this with each block of samples, and with a null block at the end. Returning 1
// makes it abandon the synthesis.
int Collect(short* wav, int count, espeak_EVENT*) {
  if (wav && count > 0) g_out->insert(g_out->end(), wav, wav + count);
  return g_stop->load() ? 1 : 0;
}

// The caller must hold g_synthLock. Initialisation returns the sample rate, which has to match the
// one Resample is told. After a failure g_ready stays false, so the next call tries again.
bool Ready() {
  if (!g_ready) {
    if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) != kSynthesisRate)
      return false;
    espeak_SetSynthCallback(Collect);
    g_ready = true;
  }
  return true;
}

struct Language {
  const char* name;
  const char* voice;
};
// By index; the names the device may give instead.
const Language kLanguages[] = {{"American English", "en-us"}, {"British English", "en"}, {"German", "de"},
                               {"French", "fr"},             {"Spanish", "es"},         {"Italian", "it"},
                               {"Dutch", "nl"},              {"Portuguese", "pt"}};
const char* const kVariants[] = {"m1", "m2", "m3", "f1", "f2", "f3"};

// Whether espeak-ng has a voice of that name or language.
bool Known(const std::string& language) {
  // The list ends with a null pointer. A language entry is a priority byte, the name and a zero,
  // so "en" takes 2 + 2 = 4 bytes to step over.
  for (const espeak_VOICE* const* v = espeak_ListVoices(nullptr); v && *v; ++v) {
    if (strcasecmp((*v)->name, language.c_str()) == 0) return true;
    // The languages: a priority byte, then the name, each ended by a zero.
    for (const char* l = (*v)->languages; l && *l; l += std::strlen(l + 1) + 2)
      if (strcasecmp(l + 1, language.c_str()) == 0) return true;
  }
  return false;
}

}  // namespace

// Language index 2 with voice index 4 gives "de+f1". Voice indexes count from 1; 0 or one beyond
// the table leaves the plain language. A language name not in the table is passed on as
// espeak-ng's own.
std::string VoiceName(uint16_t languageIndex, const char* language, uint16_t voiceIndex, const char* voice) {
  std::string name;
  if (languageIndex == TTS_USE_NAME) {
    if (!language || !*language) return "";
    name = language;
    for (const Language& l : kLanguages)
      if (strcasecmp(language, l.name) == 0) name = l.voice;
  } else if (languageIndex < std::size(kLanguages)) {
    name = kLanguages[languageIndex].voice;
  } else {
    return "";
  }
  if (voiceIndex == TTS_USE_NAME) {
    if (voice && *voice) name += std::string("+") + voice;
  } else if (voiceIndex > 0 && voiceIndex <= std::size(kVariants)) {
    name += std::string("+") + kVariants[voiceIndex - 1];
  }
  std::lock_guard guard(g_synthLock);
  // The language is checked apart from the variant, by the part before '+'. Selecting the voice
  // then tests the full name.
  if (!Ready() || !Known(name.substr(0, name.find('+'))) || espeak_SetVoiceByName(name.c_str()) != EE_OK) return "";
  return name;
}

bool Synthesize(const std::string& utf8Text, const Voice& voice, const std::atomic<bool>& stop,
                std::vector<int16_t>* samples) {
  std::lock_guard guard(g_synthLock);
  // Voice and parameters are set on each call, since another instance may have changed them in
  // between.
  if (!Ready() || espeak_SetVoiceByName(voice.name.c_str()) != EE_OK) return false;
  // Level 5 is normal speed and each level is a factor of 1.2: from 175 words a minute, level 9
  // gives 362 and level 1 gives 84.
  espeak_SetParameter(espeakRATE, static_cast<int>(espeakRATE_NORMAL * std::pow(1.2, voice.rate - 5)), 0);
  espeak_SetParameter(espeakVOLUME, voice.volume * 20, 0);
  // Maps 1 to 9 onto 0 to 100 in whole numbers: 1 gives 0, 2 gives 12, 5 gives 50.
  espeak_SetParameter(espeakPITCH, (voice.pitch - 1) * 25 / 2, 0);
  g_out = samples;
  g_stop = &stop;
  const espeak_ERROR result =
      espeak_Synth(utf8Text.c_str(), utf8Text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
  g_out = nullptr;
  g_stop = nullptr;
  return result == EE_OK && !stop.load();
}

// Going from 22050 to 11025 the step is 2 and the cut-off 0.5, so 1000 samples become 500.
std::vector<int16_t> Resample(const std::vector<int16_t>& in, int fromRate, int toRate) {
  if (fromRate == toRate || in.empty()) return in;
  const double step = static_cast<double>(fromRate) / toRate;
  // Cut-off at the lower of the two Nyquist rates, over 16 input samples
  // each side, Hann-windowed.
  const double cutoff = std::min(1.0, static_cast<double>(toRate) / fromRate);
  constexpr int kHalf = 16;
  const std::size_t count = static_cast<std::size_t>(in.size() / step);
  std::vector<int16_t> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double centre = i * step;
    // The 32 inputs lie around the centre: for 100.5 they run from 85 to 116.
    const long first = static_cast<long>(std::floor(centre)) - kHalf + 1;
    double sum = 0;
    for (long j = first; j < first + 2 * kHalf; ++j) {
      // Inputs beyond either end count as silence.
      if (j < 0 || j >= static_cast<long>(in.size())) continue;
      const double x = j - centre;
      // At x = 0 the formula would be 0/0; its limit is the cut-off.
      const double sinc = x == 0 ? cutoff : std::sin(M_PI * cutoff * x) / (M_PI * x);
      const double window = 0.5 * (1 + std::cos(M_PI * x / kHalf));
      sum += in[j] * sinc * window;
    }
    // The filter can overshoot near loud peaks, and without the clamp such a value would wrap
    // around.
    out[i] = static_cast<int16_t>(std::clamp(std::lround(sum), -32768L, 32767L));
  }
  return out;
}

std::vector<uint8_t> Encode(const std::vector<int16_t>& samples, uint16_t outputType) {
  std::vector<uint8_t> bytes;
  if (outputType == TTS_LINEAR_16BIT) {
    bytes.resize(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // Low byte first: 0x1234 becomes 34 12.
      bytes[2 * i] = static_cast<uint8_t>(samples[i] & 0xFF);
      bytes[2 * i + 1] = static_cast<uint8_t>((samples[i] >> 8) & 0xFF);
    }
    return bytes;
  }
  bytes.reserve(samples.size());
  // Whatever is neither linear nor mu-law is encoded as A-law, so the type must be range-checked
  // beforehand, as both initialisers do.
  for (int16_t s : samples) bytes.push_back(outputType == TTS_MULAW_8BIT ? g711::MuLawOf(s) : g711::ALawOf(s));
  return bytes;
}

}  // namespace lhsim
