// The installed voices as modes: their descriptions for the enumerator and
// the selection of one into an engine.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "object.h"
#include "sapi/tts/sapi4.h"
#include "voicetokens.h"

namespace sapitts {

// Presents each installed voice as a speech mode. Next walks the voice list and fills a
// description for each entry, and Select goes the other way, recomputing the ids until one matches
// and building an engine for that voice on the caller's audio object. Both depend on ModeIdOf
// giving the same id for the same voice file.
HRESULT CreateCentral(const sapi::tts::VoiceInfo& voice, IUnknown* audio, ITTSCentral** out);

namespace {

using sapi::tts::VoiceInfo;

inline constexpr GUID kEngineId{0x6B0C3E52, 0x9D1A, 0x4F0E, {0x8E, 0x11, 0x5A, 0x3C, 0x70, 0x21, 0x00, 0x01}};

// A mode's id follows from the voice's engine id, so it stays the same
// when other voices come or go.
GUID ModeIdOf(const VoiceInfo& v) {
  // Mixes the bytes of the file name into 64 bits, wrapping on overflow. Other constants here
  // would change the ids, and one a program had stored would no longer select its voice.
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : v.file) h = (h ^ c) * 1099511628211ULL;
  GUID g{0x6B0C3E53, 0x9D1A, 0x4F0E, {}};
  // Lowest byte first: a hash ending in 0x1122 puts 0x22 in Data4[0] and 0x11 in Data4[1].
  for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<uint8_t>(h >> (8 * i));
  return g;
}

struct LanguageRow {
  std::string_view tag;
  LANGID id;
};
// The engine's language tags with a language identifier of their own.
constexpr LanguageRow kLanguages[] = {
    {"en-us", 0x0409}, {"en", 0x0809},   {"en-gb", 0x0809}, {"de", 0x0407},  {"fr", 0x040C},
    {"fr-fr", 0x040C}, {"fr-be", 0x080C}, {"es", 0x0C0A},   {"es-419", 0x080A}, {"it", 0x0410},
    {"nl", 0x0413},    {"pt-br", 0x0416}, {"pt", 0x0816},   {"ru", 0x0419},  {"pl", 0x0415},
    {"sv", 0x041D},    {"da", 0x0406},   {"fi", 0x040B},    {"nb", 0x0414},  {"cs", 0x0405},
    {"el", 0x0408},    {"hu", 0x040E},   {"tr", 0x041F},    {"ja", 0x0411},  {"ko", 0x0412},
    {"cmn", 0x0804},   {"yue", 0x0C04},  {"ar", 0x0401},    {"he", 0x040D},  {"hi", 0x0439}};

LANGID LanguageIdOf(const std::string& tag) {
  for (const LanguageRow& r : kLanguages)
    if (r.tag == tag) return r.id;
  // Tags must match exactly; one without a row gives 0, while Describe still passes the tag itself
  // on as the dialect.
  return 0;
}

void Copy(char (&to)[kModeText], const std::string& from) {
  // Longer text is cut to fit, and the result is always terminated.
  std::snprintf(to, sizeof to, "%s", from.c_str());
}

void Describe(const VoiceInfo& v, TTSMODEINFO* m) {
  std::memset(m, 0, sizeof *m);
  m->gEngineID = kEngineId;
  Copy(m->szMfgName, "espeak-ng");
  Copy(m->szProductName, "espeak-ng");
  m->gModeID = ModeIdOf(v);
  Copy(m->szModeName, v.name);
  m->language.LanguageID = LanguageIdOf(v.language);
  Copy(m->language.szDialect, v.language);
  Copy(m->szSpeaker, v.name);
  Copy(m->szStyle, "Normal");
  m->wGender = v.gender == "Female" ? GENDER_FEMALE : v.gender == "Male" ? GENDER_MALE : GENDER_NEUTRAL;
  m->wAge = static_cast<WORD>(v.age);
}

class ModeEnumerator final : public ITTSEnum, public ITTSFind {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return Answer(iid, out, static_cast<ITTSEnum*>(this),
                  {{&IID_IUnknown, static_cast<ITTSEnum*>(this)},
                   {&IID_ITTSEnum, static_cast<ITTSEnum*>(this)},
                   {&IID_ITTSFind, static_cast<ITTSFind*>(this)}});
  }
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override {
    const ULONG n = refs_.Sub();
    if (n == 0) delete this;
    return n;
  }

  HRESULT Next(ULONG count, TTSMODEINFO* modes, ULONG* fetched) override {
    if (!modes) return E_POINTER;
    ULONG n = 0;
    const auto& voices = InstalledVoices();
    // Continues where the last call stopped. With 5 voices and a count of 3, the first call gives
    // 3 and S_OK, the second 2 and S_FALSE.
    for (; n < count && next_ < voices.size(); ++n, ++next_) Describe(voices[next_], &modes[n]);
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }

  HRESULT Select(GUID mode, ITTSCentral** central, IUnknown* audio) override {
    if (!central) return E_POINTER;
    *central = nullptr;
    // A null audio object is refused by CreateCentral with the same E_INVALIDARG as an unknown
    // mode.
    for (const VoiceInfo& v : InstalledVoices())
      if (ModeIdOf(v) == mode) return CreateCentral(v, audio, central);
    return E_INVALIDARG;
  }

 private:
  com::RefCount refs_;
  std::size_t next_ = 0;
};

}  // namespace

HRESULT CreateModeEnumerator(REFIID iid, void** out) {
  if (!sapi::tts::Engine::Instance().Ready()) return E_FAIL;
  // The holder drops its reference on return, so a refused interface does not leak the enumerator.
  auto e = com::ComPtr<IUnknown>::Attach(static_cast<ITTSEnum*>(new ModeEnumerator));
  return e->QueryInterface(iid, out);
}

}  // namespace sapitts
