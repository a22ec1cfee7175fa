// The devices' side of the recogniser: objects come from the library,
// opened by name on the first request. The converter maker may be installed
// before that: it is kept here and handed over when the library opens.
#include <mutex>

#include "platform/dynlib.h"
#include "sapi/asr/entry.h"

namespace {

struct Loader {
  std::mutex lock;
  SpConverterMaker maker = nullptr;
  const spasr::Entry* entry = nullptr;
  bool tried = false;
};

Loader& State() {
  static Loader loader;
  return loader;
}

const spasr::Entry* Open() {
  Loader& l = State();
  std::lock_guard guard(l.lock);
  if (!l.tried) {
    l.tried = true;
    l.entry = LoadTable<spasr::Entry>(spasr::kLibraryName, spasr::kEntryName);
    if (l.entry && l.maker) l.entry->setConverterMaker(l.maker);
  }
  return l.entry;
}

// A library that cannot be opened is a class nobody registered.
template <class T>
HRESULT Missing(T** out) {
  if (out) *out = nullptr;
  return REGDB_E_CLASSNOTREG;
}

}  // namespace

void SpSetConverterMaker(SpConverterMaker maker) {
  Loader& l = State();
  std::lock_guard guard(l.lock);
  l.maker = maker;
  if (l.entry) l.entry->setConverterMaker(maker);
}

HRESULT SpCreateInprocRecognizer(ISpRecognizer** out) {
  const spasr::Entry* e = Open();
  return e ? e->createInprocRecognizer(out) : Missing(out);
}

HRESULT SpCreateTokenCategory(ISpObjectTokenCategory** out) {
  const spasr::Entry* e = Open();
  return e ? e->createTokenCategory(out) : Missing(out);
}

HRESULT SpGetTokenFromId(const char16_t* id, ISpObjectToken** out) {
  const spasr::Entry* e = Open();
  return e ? e->getTokenFromId(id, out) : Missing(out);
}
