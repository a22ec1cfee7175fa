// A recognition result: the words as the engine heard them, or with the
// grammar's display forms put in.
#include <cstring>

#include "com/classreg.h"
#include "objects.h"
#include "platform/text.h"

namespace spasr {

// Holds a finished recognition as two UTF-8 strings and gives callers copies in task memory, which
// they free themselves. GetPhrase reports the confidences and the word count, GetText the wording.
HRESULT RecoResult::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown) return *out = static_cast<IUnknown*>(this), AddRef(), S_OK;
  return *out = nullptr, E_NOINTERFACE;
}

ULONG RecoResult::Release() {
  const ULONG n = refs_.Sub();
  if (n == 0) delete this;
  return n;
}

HRESULT RecoResult::GetPhrase(SPPHRASE** phrase) {
  if (!phrase) return E_POINTER;
  auto* p = static_cast<SPPHRASE*>(CoTaskMemAlloc(sizeof(SPPHRASE)));
  if (!p) return E_OUTOFMEMORY;
  *p = SPPHRASE{};
  p->Rule.Confidence = confidence_;
  p->Rule.SREngineConfidence = engineConfidence_;
  int words = 0;
  // A word starts at a non-space that is first or follows a space, so double spaces add nothing:
  // "one  two" counts 2 and an empty string 0. The count is of the words as heard, not of the
  // display form.
  for (size_t i = 0; i < words_.size(); ++i)
    if (words_[i] != ' ' && (i == 0 || words_[i - 1] == ' ')) ++words;
  p->ulCountOfElements = static_cast<ULONG>(words);
  *phrase = p;
  return S_OK;
}

HRESULT RecoResult::GetText(ULONG first, ULONG count, BOOL replacements, char16_t** text, BYTE* attributes) {
  if (!text) return E_POINTER;
  if (first != 0 || (count != SP_GETWHOLEPHRASE && count == 0)) return E_INVALIDARG;
  const std::u16string t = plat::Utf8ToU16(replacements ? display_ : words_);
  // One extra unit holds the terminator: "yes" takes 4 units.
  auto* out = static_cast<char16_t*>(CoTaskMemAlloc((t.size() + 1) * sizeof(char16_t)));
  if (!out) return E_OUTOFMEMORY;
  std::memcpy(out, t.c_str(), (t.size() + 1) * sizeof(char16_t));
  *text = out;
  if (attributes) *attributes = 0;
  return S_OK;
}

}  // namespace spasr
