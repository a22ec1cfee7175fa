// Reference counting and interface lookup shared by the layer's objects.
#pragma once
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "com/classreg.h"
#include "com/unknown.h"

namespace sapitts {

// Answers the object's interfaces: each IID with the pointer it maps to.
inline HRESULT Answer(REFIID iid, void** out, IUnknown* self,
                      std::initializer_list<std::pair<const IID*, void*>> table) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (const auto& [id, p] : table)
    if (*id == iid) {
      *out = p;
      self->AddRef();
      return S_OK;
    }
  return E_NOINTERFACE;
}

// A task-memory copy of the text, for out-strings.
inline char16_t* TaskString(const std::u16string& s) {
  auto* p = static_cast<char16_t*>(::CoTaskMemAlloc((s.size() + 1) * sizeof(char16_t)));
  if (p) std::memcpy(p, s.c_str(), (s.size() + 1) * sizeof(char16_t));
  return p;
}

#define SAPITTS_REFCOUNT                                         \
  ULONG AddRef() override { return refs_.Add(); }                \
  ULONG Release() override {                                     \
    const ULONG n = refs_.Sub();                                 \
    if (n == 0) delete this;                                     \
    return n;                                                    \
  }                                                              \
                                                                 \
 private:                                                        \
  com::RefCount refs_;                                           \
                                                                 \
 public:

}  // namespace sapitts
