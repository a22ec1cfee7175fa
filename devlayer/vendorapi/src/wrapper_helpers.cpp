// Helpers of the generated wrappers and the queries about them.
#include <cstring>

#include "vendor_families.h"
#include "vendorapi/wrappers.h"
#include "wrapper_support.h"

namespace {
// A writable array rather than a literal, because the list hands out plain char pointers.
char g_unknownDevice[] = "Unknown device";
char* g_unknownNames[] = {g_unknownDevice, nullptr};
}  // namespace

char** const kUnknownDeviceNames = g_unknownNames;

ValueText HexValueText(const void* p) {
  ValueText t;
  HexPtrToStr(p, t.text, sizeof t.text);
  return t;
}

// Only the list's own address is tested here; memcpy then reads the entry without assuming that
// the caller's address is aligned.
const char* ChNamesFirst(char** list) {
  if (!Readable(list, sizeof *list)) return nullptr;
  char* first;
  std::memcpy(&first, list, sizeof first);
  return first;
}

// Reads the handle as it stands and never starts a load.
int IsDxxLibLoaded() { return g_VoiceFamily.handle ? 1 : 0; }

// A linear, case-sensitive search; the earliest list wins if a name occurs twice.
void* GetVendorWrapper(const char* name) {
  if (!name) return nullptr;
  for (const VendorWrapperEntry* const* list = g_vendorWrapperLists; *list; ++list)
    for (const VendorWrapperEntry* entry = *list; entry->name; ++entry)
      if (std::strcmp(entry->name, name) == 0) return entry->address;
  return nullptr;
}
