// The layer's class factory and its export to the loader.
#include "sapi/tts/entry.h"
#include "sapi/tts/sapi4.h"

namespace sapitts {

// Finds the creator for a class id in a fixed table and lets it make the object and answer the
// requested interface. SapiTtsEntry hands the loader this function together with the converter
// hook.
HRESULT CreateVoice(REFIID iid, void** out);
HRESULT CreateToken(REFIID iid, void** out);
HRESULT CreateTokenCategory(REFIID iid, void** out);
HRESULT CreateAudioDestTel(REFIID iid, void** out);
HRESULT CreateModeEnumerator(REFIID iid, void** out);

namespace {

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  struct Row {
    const CLSID* clsid;
    HRESULT (*create)(REFIID, void**);
  };
  // A new class needs a row here and its creator declared above; an id without a row ends in
  // REGDB_E_CLASSNOTREG.
  static const Row kClasses[] = {{&CLSID_SpVoice, CreateVoice},
                                 {&CLSID_SpObjectToken, CreateToken},
                                 {&CLSID_SpObjectTokenCategory, CreateTokenCategory},
                                 {&CLSID_AudioDestTel, CreateAudioDestTel},
                                 {&CLSID_TTSEnumerator, CreateModeEnumerator}};
  for (const Row& r : kClasses)
    if (*r.clsid == clsid) return r.create(iid, out);
  return REGDB_E_CLASSNOTREG;
}

}  // namespace
}  // namespace sapitts

namespace sapi {
void InstallConverterFactory(ConverterFactory factory);
}

extern "C" const sapitts::Entry* SapiTtsEntry() {
  // Built on the first call and kept for the life of the process, so callers must not free it.
  static const sapitts::Entry entry{sapitts::CreateObject, sapi::InstallConverterFactory};
  return &entry;
}
