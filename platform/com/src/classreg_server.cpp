// The server side: self-registration and the class factory.
#include "com/classreg.h"

#include "platform/error.h"
#include "platform/registry.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>

namespace com {
namespace {

bool Set(const std::string& key, const std::string& name, const std::string& value) {
  return plat::RegSetString(HKEY_CLASSES_ROOT, key, name, value);
}

// Creates the key without writing a value, for marker keys that count by being present. The handle
// is closed at once, since only the key matters.
bool Touch(const std::string& key) {
  HKEY h = nullptr;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS)
    return false;
  RegCloseKey(h);
  return true;
}

// What a container looks for in a control's class key.
bool RegisterControlKeys(const std::string& key, const std::string& modulePath) {
  // The chain stops at the first write that fails; keys written before it stay.
  return Touch(key + "\\Programmable") && Touch(key + "\\Control") && Touch(key + "\\Insertable") &&
         Set(key + "\\ToolboxBitmap32", "", modulePath + ", 1") && Set(key + "\\MiscStatus", "", "0") &&
         Set(key + "\\MiscStatus\\1", "", "132497") && Set(key + "\\Version", "", "1.0");
}

// Wraps a plain creation function as a class factory. The private destructor means that it can
// only live on the heap and end through Release.
class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(CreateFunction create) : create_(create) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override {
    ULONG n = refs_.Sub();
    if (n == 0) delete this;
    return n;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return create_(iid, out);
  }
  // No lock count is needed for loading through CoGetClassObject, which keeps its libraries for
  // the life of the process.
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  ~ClassFactory() = default;
  RefCount refs_;
  CreateFunction create_;
};

}  // namespace

HRESULT RegisterClassObject(const ClassRegistration& reg, const std::string& modulePath) {
  const std::string key = "CLSID\\" + GuidToString(reg.clsid);
  // The first entry is the class's own ProgID, so the order of progIds matters to the caller.
  const std::string ownProgId = reg.progIds.empty() ? std::string() : reg.progIds.front().progId;
  // The key is named by the ProgID only if that is asked for and there is one, otherwise by the
  // description. Once ok turns false, the && chains skip the writes that follow, and nothing
  // already written is undone.
  bool ok = Set(key, "", reg.namedByProgId && !ownProgId.empty() ? ownProgId : reg.description) &&
            Set(key + "\\InprocServer32", "", modulePath) &&
            Set(key + "\\InprocServer32", "ThreadingModel", "Apartment");
  if (!ownProgId.empty()) ok = ok && Set(key + "\\ProgID", "", ownProgId);
  if (!IsNullGuid(reg.typeLib)) ok = ok && Set(key + "\\TypeLib", "", GuidToString(reg.typeLib));
  if (reg.control) ok = ok && RegisterControlKeys(key, modulePath);
  bool independentNamed = false;
  for (const ProgIdEntry& p : reg.progIds) {
    ok = ok && Set(p.progId, "", p.description.empty() ? reg.description : p.description) &&
         Set(p.progId + "\\CLSID", "", GuidToString(reg.clsid));
    // Only a version-independent name carries curVer. With entries Lib.Thing.1 and Lib.Thing,
    // where the second has curVer Lib.Thing.1, both get a CLSID key, but only Lib.Thing gets
    // CurVer and becomes the class's VersionIndependentProgID.
    if (p.curVer.empty()) continue;
    ok = ok && Set(p.progId + "\\CurVer", "", p.curVer);
    // The class's own pair comes first; the older pairs only point here.
    if (!independentNamed) ok = ok && Set(key + "\\VersionIndependentProgID", "", p.progId);
    independentNamed = true;
  }
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterClassObject(const ClassRegistration& reg) {
  // Delete results are ignored, so unregistering a class that is absent or only partly registered
  // still succeeds.
  RegDeleteKey(HKEY_CLASSES_ROOT, ("CLSID\\" + GuidToString(reg.clsid)).c_str());
  for (const ProgIdEntry& p : reg.progIds) RegDeleteKey(HKEY_CLASSES_ROOT, p.progId.c_str());
  return S_OK;
}

// Finds the file of the loaded module that contains the address. realpath makes the path absolute,
// so it holds from any working directory; if that fails, the loader's own name is used. An address
// in no module gives an empty string.
std::string ModulePathOf(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  char full[PATH_MAX];
  return realpath(info.dli_fname, full) ? std::string(full) : std::string(info.dli_fname);
}

HRESULT MakeClassFactory(CreateFunction create, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  auto* f = new ClassFactory(create);
  HRESULT hr = f->QueryInterface(iid, out);
  // Drops the creation reference. After a successful query the caller holds the only one left;
  // after a refused interface this deletes the factory.
  f->Release();
  return hr;
}

}  // namespace com
