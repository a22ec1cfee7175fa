// Voice tokens, their "Attributes" key, the voices category and its
// enumerator.
#include <map>

#include "object.h"
#include "platform/text.h"
#include "sapi/tts/sapi5.h"
#include "voicetokens.h"

namespace sapitts {

using sapi::tts::VoiceInfo;

// The list is read from the engine on the first call and kept for the life of the process, so a
// voice installed later is not seen. Nothing changes the vector afterwards, which is why
// VoiceOfTokenId and VoiceToken can use plain pointers into it.
const std::vector<VoiceInfo>& InstalledVoices() {
  static const std::vector<VoiceInfo> voices = sapi::tts::Engine::Instance().Voices();
  return voices;
}

// The id is built from the engine's voice file, not from the display name: a file "xx/yy" gives
// kVoicesCategoryId followed by \Tokens\xx/yy. VoiceOfTokenId compares against ids built here, so
// a change of the form applies to both.
std::u16string TokenIdOf(const VoiceInfo& voice) {
  return std::u16string(kVoicesCategoryId) + u"\\Tokens\\" + plat::Utf8ToU16(voice.file);
}

// Compares exactly, case included, building each voice's id until one matches. An empty id matches
// nothing, since every id holds at least "\Tokens\"; SpVoice relies on that when no voice was
// chosen.
const VoiceInfo* VoiceOfTokenId(const std::u16string& id) {
  for (const VoiceInfo& v : InstalledVoices())
    if (TokenIdOf(v) == id) return &v;
  return nullptr;
}

namespace {

class ValuesKey final : public ISpDataKey {
 public:
  explicit ValuesKey(std::map<std::u16string, std::u16string> values) : values_(std::move(values)) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return Answer(iid, out, this, {{&IID_IUnknown, this}, {&IID_ISpDataKey, this}});
  }
  SAPITTS_REFCOUNT
  HRESULT GetStringValue(LPCWSTR name, LPWSTR* value) override {
    if (!name || !value) return E_POINTER;
    auto it = values_.find(name);
    if (it == values_.end()) return SPERR_NOT_FOUND;
    *value = TaskString(it->second);
    return *value ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT OpenKey(LPCWSTR, ISpDataKey** key) override {
    if (key) *key = nullptr;
    return SPERR_NOT_FOUND;
  }

 private:
  std::map<std::u16string, std::u16string> values_;
};

// The attributes the engine knows about the voice; the unknown ones are left out.
std::map<std::u16string, std::u16string> AttributesOf(const VoiceInfo& v) {
  std::map<std::u16string, std::u16string> a{{u"Name", plat::Utf8ToU16(v.name)},
                                             {u"Language", plat::Utf8ToU16(v.language)},
                                             {u"Vendor", u"espeak-ng"}};
  // An unknown gender or age gets no entry, so GetStringValue answers SPERR_NOT_FOUND instead of
  // an empty string or "0".
  if (!v.gender.empty()) a[u"Gender"] = plat::Utf8ToU16(v.gender);
  if (v.age > 0) a[u"Age"] = plat::Utf8ToU16(std::to_string(v.age));
  return a;
}

class VoiceToken final : public ISpObjectToken {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return Answer(iid, out, this,
                  {{&IID_IUnknown, this}, {&IID_ISpDataKey, this}, {&IID_ISpObjectToken, this}});
  }
  SAPITTS_REFCOUNT
  HRESULT GetStringValue(LPCWSTR, LPWSTR* value) override {
    if (value) *value = nullptr;
    return SPERR_NOT_FOUND;
  }
  HRESULT OpenKey(LPCWSTR name, ISpDataKey** key) override {
    if (!key) return E_POINTER;
    *key = nullptr;
    // The id must be set before the attributes can be opened. This is checked ahead of the name,
    // so a token without a voice answers SPERR_UNINITIALIZED for a wrong name too.
    if (!voice_) return SPERR_UNINITIALIZED;
    if (!name || std::u16string_view(name) != u"Attributes") return SPERR_NOT_FOUND;
    *key = new ValuesKey(AttributesOf(*voice_));
    return S_OK;
  }
  HRESULT SetId(LPCWSTR, LPCWSTR id, BOOL) override {
    if (!id) return E_POINTER;
    const VoiceInfo* v = VoiceOfTokenId(id);
    if (!v) return SPERR_NOT_FOUND;
    // Set only after the lookup succeeded, so an unknown id leaves the token on the voice it had.
    voice_ = v;
    return S_OK;
  }
  HRESULT GetId(LPWSTR* id) override {
    if (!id) return E_POINTER;
    *id = nullptr;
    if (!voice_) return SPERR_UNINITIALIZED;
    *id = TaskString(TokenIdOf(*voice_));
    return *id ? S_OK : E_OUTOFMEMORY;
  }

 private:
  const VoiceInfo* voice_ = nullptr;
};

class TokenEnum final : public IEnumSpObjectTokens {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return Answer(iid, out, this, {{&IID_IUnknown, this}, {&IID_IEnumSpObjectTokens, this}});
  }
  SAPITTS_REFCOUNT
  HRESULT Next(ULONG count, ISpObjectToken** tokens, ULONG* fetched) override {
    if (!tokens) return E_POINTER;
    ULONG n = 0;
    const auto& voices = InstalledVoices();
    // next_ persists between calls. With 3 voices, Next(2) gives 2 tokens and S_OK, the following
    // Next(2) gives 1 and S_FALSE, and later ones give 0 and S_FALSE.
    for (; n < count && next_ < voices.size(); ++n, ++next_) {
      auto* t = new VoiceToken;
      t->SetId(nullptr, TokenIdOf(voices[next_]).c_str(), FALSE);
      tokens[n] = t;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }

 private:
  std::size_t next_ = 0;
};

class VoiceCategory final : public ISpObjectTokenCategory {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return Answer(iid, out, this,
                  {{&IID_IUnknown, this}, {&IID_ISpDataKey, this}, {&IID_ISpObjectTokenCategory, this}});
  }
  SAPITTS_REFCOUNT
  HRESULT GetStringValue(LPCWSTR, LPWSTR* value) override {
    if (value) *value = nullptr;
    return SPERR_NOT_FOUND;
  }
  HRESULT OpenKey(LPCWSTR, ISpDataKey** key) override {
    if (key) *key = nullptr;
    return SPERR_NOT_FOUND;
  }
  HRESULT SetId(LPCWSTR id, BOOL) override {
    if (!id) return E_POINTER;
    set_ = std::u16string_view(id) == kVoicesCategoryId;
    return set_ ? S_OK : SPERR_NOT_FOUND;
  }
  HRESULT EnumTokens(LPCWSTR, LPCWSTR, IEnumSpObjectTokens** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Enumeration works only after SetId has accepted the voices category; a later SetId with
    // another id clears set_ and closes it again.
    if (!set_) return SPERR_UNINITIALIZED;
    *out = new TokenEnum;
    return S_OK;
  }

 private:
  bool set_ = false;
};

}  // namespace

HRESULT CreateToken(REFIID iid, void** out) {
  // Attach takes over the reference the new object starts with. QueryInterface adds the caller's,
  // and t drops its own on return, so an unsupported iid deletes the token.
  com::ComPtr<IUnknown> t = com::ComPtr<IUnknown>::Attach(static_cast<ISpObjectToken*>(new VoiceToken));
  return t->QueryInterface(iid, out);
}

HRESULT CreateTokenCategory(REFIID iid, void** out) {
  auto c = com::ComPtr<IUnknown>::Attach(static_cast<ISpObjectTokenCategory*>(new VoiceCategory));
  return c->QueryInterface(iid, out);
}

}  // namespace sapitts
