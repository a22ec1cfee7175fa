// The layer's class factory.
#include "sapi/tts/sapi4.h"
#include "sapi/tts/sapi5.h"

namespace sapitts {

HRESULT CreateVoice(REFIID iid, void** out);
HRESULT CreateToken(REFIID iid, void** out);
HRESULT CreateTokenCategory(REFIID iid, void** out);
HRESULT CreateAudioDestTel(REFIID iid, void** out);
HRESULT CreateModeEnumerator(REFIID iid, void** out);

HRESULT CreateInstance(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  struct Row {
    const CLSID* clsid;
    HRESULT (*create)(REFIID, void**);
  };
  static const Row kClasses[] = {{&CLSID_SpVoice, CreateVoice},
                                 {&CLSID_SpObjectToken, CreateToken},
                                 {&CLSID_SpObjectTokenCategory, CreateTokenCategory},
                                 {&CLSID_AudioDestTel, CreateAudioDestTel},
                                 {&CLSID_TTSEnumerator, CreateModeEnumerator}};
  for (const Row& r : kClasses)
    if (*r.clsid == clsid) return r.create(iid, out);
  return REGDB_E_CLASSNOTREG;
}

}  // namespace sapitts
