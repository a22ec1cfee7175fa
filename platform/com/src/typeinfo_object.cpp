// ITypeInfo/ITypeLib over a library model, for IDispatch::GetTypeInfo.
#include "com/typeinfo.h"

#include <map>
#include <mutex>

namespace com {
namespace {

using LibPtr = std::shared_ptr<const TypeLibrary>;

// Shares ownership of the parsed model, so the model lives at least as long as this object.
class TypeLib final : public ITypeLib {
 public:
  explicit TypeLib(LibPtr lib) : lib_(std::move(lib)) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_ITypeLib) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<ITypeLib*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override {
    ULONG n = refs_.Sub();
    if (n == 0) delete this;
    return n;
  }
  // The pointer is borrowed; a caller keeps this object referenced while using it.
  const TypeLibrary* Library() override { return lib_.get(); }

 private:
  ~TypeLib() = default;
  RefCount refs_;
  LibPtr lib_;
};

class TypeInfo final : public ITypeInfo {
 public:
  TypeInfo(LibPtr lib, UINT index) : lib_(std::move(lib)), index_(index) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_ITypeInfo) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<ITypeInfo*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override {
    ULONG n = refs_.Sub();
    if (n == 0) delete this;
    return n;
  }
  // Each call wraps the same model in a new TypeLib that the caller releases, so two calls give
  // different pointers. The index is optional.
  HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) override {
    if (!lib) return E_POINTER;
    *lib = new TypeLib(lib_);
    if (index) *index = index_;
    return S_OK;
  }

 private:
  ~TypeInfo() = default;
  RefCount refs_;
  LibPtr lib_;
  UINT index_;
};

// Parsed once per embedded text; null when the text does not parse.
LibPtr Parsed(const char* text) {
  static std::mutex mu;
  // The key is the address and not the characters, so the text must stay in place unchanged, as a
  // string literal does. Equal texts at two addresses are parsed separately.
  static std::map<const char*, LibPtr> cache;
  // Held during the parse too, so a second thread waits for the result and does not repeat the
  // work.
  std::lock_guard lock(mu);
  auto it = cache.find(text);
  if (it != cache.end()) return it->second;
  auto lib = std::make_shared<TypeLibrary>();
  std::string error;
  LibPtr result = TypeLibrary::Parse(text, *lib, error) ? LibPtr(std::move(lib)) : nullptr;
  // A failed parse is stored as null, so bad text is not parsed again and each later request fails
  // at once.
  cache.emplace(text, result);
  return result;
}

}  // namespace

HRESULT TypeInfoFromText(const char* text, std::string_view interfaceName, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  LibPtr lib = Parsed(text);
  if (!lib) return TYPE_E_INVDATAREAD;
  // The position found here is the index that GetContainingTypeLib reports later. Names must match
  // exactly, including case, unlike member names in the dispatch table.
  for (UINT i = 0; i < lib->interfaces.size(); ++i)
    if (lib->interfaces[i].name == interfaceName) {
      *out = new TypeInfo(lib, i);
      return S_OK;
    }
  return TYPE_E_ELEMENTNOTFOUND;
}

}  // namespace com
