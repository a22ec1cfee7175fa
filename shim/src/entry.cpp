// The library's entry: the recognition client asks it for the provider by
// name and frees the provider through the release slot it finds filled in.
#include <cstring>
#include <new>

#include "provider.h"

namespace {

int Release(AudioProviderInfo* provider) {
  delete provider;
  return 0;
}

}  // namespace

extern "C" NuanceStatus Dialogic_OrvelLoadMethods(AudioProviderInfo** provider, const char* name) {
  *provider = nullptr;
  if (!name || std::strcmp(name, kProviderName) != 0) return NUANCE_UNKNOWN_PROVIDER;
  auto* created = new (std::nothrow) CDialogicAudioProvider;
  if (!created) return NUANCE_OUT_OF_MEMORY;
  created->release = &Release;
  *provider = created;
  return NUANCE_OK;
}
