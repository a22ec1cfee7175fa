// The devices' side of the layer: objects come from the library, opened by
// name on the first request. The converter factory may be installed before
// that: it is kept here and handed over when the library opens.
#include <mutex>

#include "platform/dynlib.h"
#include "sapi/tts/entry.h"

namespace {

struct Loader {
  std::mutex lock;
  sapi::ConverterFactory factory;
  const sapitts::Entry* entry = nullptr;
  bool tried = false;
};

Loader& State() {
  static Loader loader;
  return loader;
}

const sapitts::Entry* Open() {
  Loader& l = State();
  std::lock_guard guard(l.lock);
  if (!l.tried) {
    l.tried = true;
    l.entry = LoadTable<sapitts::Entry>(sapitts::kLibraryName, sapitts::kEntryName);
    if (l.entry && l.factory) l.entry->setConverterFactory(l.factory);
  }
  return l.entry;
}

}  // namespace

namespace sapi {

void SetConverterFactory(ConverterFactory factory) {
  Loader& l = State();
  std::lock_guard guard(l.lock);
  l.factory = factory;
  if (l.entry) l.entry->setConverterFactory(std::move(factory));
}

}  // namespace sapi

namespace sapitts {

// A library that cannot be opened is a class nobody registered.
HRESULT CreateInstance(REFCLSID clsid, REFIID iid, void** out) {
  const Entry* entry = Open();
  if (!entry) {
    if (out) *out = nullptr;
    return REGDB_E_CLASSNOTREG;
  }
  return entry->createInstance(clsid, iid, out);
}

}  // namespace sapitts
