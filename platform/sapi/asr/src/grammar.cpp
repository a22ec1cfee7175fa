// Grammars: an XML command grammar checked against the engine's dictionary
// when it is loaded.
#include <pocketsphinx.h>

#include "engine.h"
#include "objects.h"
#include "platform/text.h"

namespace spasr {

RecoGrammar::~RecoGrammar() {
  // Forget has to come before Release, which may destroy the context.
  context_->Forget(this);
  context_->Release();
}

HRESULT RecoGrammar::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown) return *out = static_cast<IUnknown*>(this), AddRef(), S_OK;
  return *out = nullptr, E_NOINTERFACE;
}

ULONG RecoGrammar::Release() {
  const ULONG n = refs_.Sub();
  if (n == 0) delete this;
  return n;
}

// Parsing happens on the calling thread, and only the trial run goes to the engine thread. Until
// both succeed the grammar loaded earlier stays in use.
HRESULT RecoGrammar::LoadCmdFromFile(const char16_t* fileName, SPLOADOPTIONS) {
  if (!fileName) return E_INVALIDARG;
  auto g = std::make_shared<JsgfGrammar>();
  std::string why;
  if (!JsgfFromXmlFile(plat::U16ToUtf8(fileName), g.get(), &why)) return E_INVALIDARG;
  // Words outside the dictionary make the engine refuse the grammar.
  bool accepted = false;
  Engine::Get().Run([&] {
    ps_decoder_t* d = Engine::Get().Take();
    accepted = d && ps_set_jsgf_string(d, "check", g->text.c_str()) == 0;
    Engine::Get().Give(d);
  });
  if (!accepted) return E_INVALIDARG;
  std::lock_guard l(lock_);
  grammar_ = std::move(g);
  // A fresh grammar starts with its rules off, so SetRuleState must be called again after each
  // load.
  rulesActive_ = false;
  return S_OK;
}

HRESULT RecoGrammar::SetRuleState(const char16_t* name, void*, SPRULESTATE state) {
  std::lock_guard l(lock_);
  if (name) return SPERR_NOT_FOUND;
  // Turning rules off works with nothing loaded, but turning them on does not.
  if (!grammar_ && state != SPRS_INACTIVE) return SPERR_UNINITIALIZED;
  rulesActive_ = state != SPRS_INACTIVE;
  return S_OK;
}

HRESULT RecoGrammar::SetGrammarState(SPGRAMMARSTATE state) {
  std::lock_guard l(lock_);
  enabled_ = state == SPGS_ENABLED;
  return S_OK;
}

// Null unless a grammar is loaded, enabled and has its rules active. The shared pointer keeps the
// old text alive for its holder when a later load replaces grammar_.
std::shared_ptr<const JsgfGrammar> RecoGrammar::Ready() {
  std::lock_guard l(lock_);
  return enabled_ && rulesActive_ ? grammar_ : nullptr;
}

}  // namespace spasr
