// Synthesis of an instance's text into its destination callback.
#include "engine.h"

#include <cctype>
#include <fstream>

#include "platform/text.h"

namespace lhsim {

// Built at the first call; the language makes that initialisation happen once even when threads
// race to it.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// The 0 doubles as the validity test for a rate code in TtsInitialize and TtsInitializeEx.
int RateOf(uint16_t frequency) {
  switch (frequency) {
    case TTS_FREQ_8KHZ: return 8000;
    case TTS_FREQ_11KHZ: return 11025;
    case TTS_FREQ_22KHZ: return 22050;
    default: return 0;
  }
}

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Stripping '\r' lets dictionaries with CRLF line ends load; a text of blanks alone becomes empty.
std::string Trim(const std::string& s) {
  const std::size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

// The line " Dr = Doctor " stores "dr" -> "Doctor". The split is at the first '=', so a
// replacement may hold more of them, and a later line for the same word replaces the earlier one.
bool LoadDictionary(const char* path, TtsUsrDict* dict) {
  std::ifstream in(path ? path : "");
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    const std::size_t eq = line.find('=');
    if (line.empty() || line[0] == ';' || eq == std::string::npos) continue;
    const std::string word = Lower(Trim(line.substr(0, eq)));
    if (!word.empty()) dict->words[word] = Trim(line.substr(eq + 1));
  }
  return true;
}

// Plain user dictionaries come before the extended ones, and the first that knows a word wins. A
// replacement is not looked up again. With "dr" -> "Doctor", "Dr. Drew" becomes "Doctor. Drew".
std::string ApplyDictionaries(const TtsInstance& instance, const std::string& text) {
  std::vector<const TtsUsrDict*> dicts(instance.userDicts.begin(), instance.userDicts.end());
  for (const TtsDictEngine* engine : instance.dictEngines)
    if (engine->enabled) dicts.push_back(&engine->dict);
  if (dicts.empty()) return text;
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    if (!std::isalnum(static_cast<unsigned char>(text[at]))) {
      out += text[at++];
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
    std::string word = text.substr(at, end - at);
    for (const TtsUsrDict* dict : dicts)
      if (auto it = dict->words.find(Lower(word)); it != dict->words.end()) {
        word = it->second;
        break;
      }
    out += word;
    at = end;
  }
  return out;
}

TTSRETVAL Speak(TtsInstance& instance, const std::string& ansiText) {
  std::vector<int16_t> samples;
  const std::string text = plat::AnsiToUtf8(ApplyDictionaries(instance, ansiText));
  // Empty text skips synthesis but still reaches the destination once, for its first buffer. A
  // synthesis cut short by a stop counts as success.
  if (!text.empty() && !Synthesize(text, instance.voice, instance.stop, &samples))
    return instance.stop ? TTS_SUCCESS : TTS_ERROR;
  const std::vector<uint8_t> audio = Encode(Resample(samples, kSynthesisRate, RateOf(instance.frequency)), instance.outputType);
  uint32_t room = 0;
  // This first call delivers nothing and only obtains a buffer; each later call delivers n bytes
  // and obtains the next one. With room for 1000 each time, 2500 bytes go out as 1000, 1000 and
  // 500.
  auto* buffer = static_cast<uint8_t*>(instance.destination(instance.appData, instance.outputType, nullptr, 0, &room));
  std::size_t sent = 0;
  while (sent < audio.size()) {
    if (instance.stop) return TTS_SUCCESS;
    if (!buffer || room == 0) return TTS_ERROR;
    const std::size_t n = std::min<std::size_t>(room, audio.size() - sent);
    std::copy(audio.begin() + static_cast<long>(sent), audio.begin() + static_cast<long>(sent + n), buffer);
    sent += n;
    buffer = static_cast<uint8_t*>(instance.destination(instance.appData, instance.outputType, buffer,
                                                          static_cast<uint32_t>(n), &room));
  }
  return TTS_SUCCESS;
}

}  // namespace lhsim
