// Creation of registered classes: ProgID -> CLSID -> library -> factory.
#include "com/classreg.h"
#include "com/errorinfo.h"

#include "platform/dynlib.h"
#include "platform/registry.h"
#include "platform/text.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace {

// Counts nested initialisations on this thread; it decides only between S_OK and S_FALSE.
thread_local int tInitCount = 0;

std::string ClsidKey(REFCLSID clsid) { return "CLSID\\" + com::GuidToString(clsid); }

// Libraries stay loaded for the life of the process: objects and factories
// handed out may still point into them.
HMODULE LoadServer(const std::string& path) {
  static std::mutex mu;
  static std::map<std::string, HMODULE> loaded;
  // Held across the load as well, so two threads asking for the same path cannot both load it and
  // race to fill the map.
  std::lock_guard lock(mu);
  auto it = loaded.find(path);
  if (it != loaded.end()) return it->second;
  HMODULE h = LoadLibrary(path.c_str());
  // A failed load is not remembered, so a later call tries again, for instance after the file has
  // been put back.
  if (h) loaded.emplace(path, h);
  return h;
}

// The class as the error texts name it: its ProgID where it has one, and its id.
std::string ClassName(REFCLSID clsid) {
  std::string progId;
  plat::RegGetString(HKEY_CLASSES_ROOT, ClsidKey(clsid) + "\\ProgID", "", progId);
  return progId.empty() ? com::GuidToString(clsid) : progId + " " + com::GuidToString(clsid);
}

// A creation that failed says why in the thread's error info, for the
// caller's log: a bare result code does not tell a user what to mend.
HRESULT CreationFailed(HRESULT hr, REFCLSID clsid, const std::string& library) {
  // The result code picks the text, and stat tells a file that is gone from one that is there but
  // does not load. RaiseError hands hr back unchanged, so callers can return this call directly.
  std::string text;
  struct stat st;
  if (hr == REGDB_E_CLASSNOTREG)
    text = "Class " + ClassName(clsid) + " is not registered: register its object library with regsvr32";
  else if (hr == CO_E_DLLNOTFOUND && ::stat(library.c_str(), &st) != 0)
    text = "Object library " + library + " of class " + ClassName(clsid) +
           " is missing: it was moved or removed since it was registered; register it again with regsvr32";
  else if (hr == CO_E_DLLNOTFOUND)
    text = "Object library " + library + " of class " + ClassName(clsid) + " cannot be loaded";
  else
    text = "Object library " + library + " of class " + ClassName(clsid) + " has no DllGetClassObject";
  return com::RaiseError(hr, IID_IClassFactory, u"CoCreateInstance", plat::Utf8ToU16(text));
}

// The caller owns the result and frees it with CoTaskMemFree. One extra unit holds the terminator,
// so a two-character string takes three.
LPOLESTR TaskString(std::u16string_view s) {
  auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(OLECHAR)));
  if (!p) return nullptr;
  std::memcpy(p, s.data(), s.size() * sizeof(OLECHAR));
  p[s.size()] = 0;
  return p;
}

}  // namespace

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// The first call on a thread gives S_OK and nested ones S_FALSE. Both are success codes that raise
// the count, so each needs its own CoUninitialize.
HRESULT CoInitializeEx(void*, DWORD) { return tInitCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (tInitCount > 0) --tInitCount;
}

// malloc(0) may return null, which callers would take for lack of memory, so an empty request asks
// for one byte.
void* CoTaskMemAlloc(std::size_t size) { return std::malloc(size ? size : 1); }

void CoTaskMemFree(void* p) { std::free(p); }

HRESULT CoGetClassObject(REFCLSID clsid, DWORD ctx, void*, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Only in-process classes are served: a context of CLSCTX_LOCAL_SERVER alone ends here, before
  // the registry is read and without error info.
  if (!(ctx & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) return REGDB_E_CLASSNOTREG;
  std::string path;
  if (!plat::RegGetString(HKEY_CLASSES_ROOT, ClsidKey(clsid) + "\\InprocServer32", "", path) ||
      path.empty())
    return CreationFailed(REGDB_E_CLASSNOTREG, clsid, path);
  HMODULE h = LoadServer(path);
  if (!h) return CreationFailed(CO_E_DLLNOTFOUND, clsid, path);
  auto entry = reinterpret_cast<DllGetClassObjectFn>(GetProcAddress(h, "DllGetClassObject"));
  if (!entry) return CreationFailed(CO_E_ERRORINDLL, clsid, path);
  // From here the server's own result is passed on as it is; CreationFailed covers only the steps
  // before this call.
  return entry(clsid, iid, out);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD ctx, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Refused before the class is looked up, so no library is loaded for a request that cannot
  // succeed.
  if (outer) return CLASS_E_NOAGGREGATION;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, ctx, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(nullptr, iid, out);
  // The factory serves this one call, so its reference is dropped whether or not the object was
  // made.
  factory->Release();
  return hr;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out) {
  if (!text || !out) return E_INVALIDARG;
  return com::GuidFromString(plat::U16ToUtf8(text), *out) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* out) {
  if (!progId || !out) return E_INVALIDARG;
  std::string name = plat::U16ToUtf8(progId);
  // A version-independent ProgID without its own CLSID follows CurVer.
  for (int depth = 0; depth < 4 && !name.empty(); ++depth) {
    // At most four names are tried, the given one and three CurVer steps, which also ends a chain
    // that points back to itself.
    std::string text;
    // A CLSID value that exists but does not parse ends the search; CurVer is followed only where
    // the value is absent.
    if (plat::RegGetString(HKEY_CLASSES_ROOT, name + "\\CLSID", "", text))
      return com::GuidFromString(text, *out) ? S_OK : CO_E_CLASSSTRING;
    std::string next;
    if (!plat::RegGetString(HKEY_CLASSES_ROOT, name + "\\CurVer", "", next)) break;
    name = next;
  }
  return CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::string progId;
  if (!plat::RegGetString(HKEY_CLASSES_ROOT, ClsidKey(clsid) + "\\ProgID", "", progId))
    return REGDB_E_CLASSNOTREG;
  *out = TaskString(plat::Utf8ToU16(progId));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* out) {
  if (!out) return E_POINTER;
  *out = TaskString(com::GuidToString16(clsid));
  return *out ? S_OK : E_OUTOFMEMORY;
}

namespace com {
namespace {
// Goes through the same cache as object creation, so a library stays loaded after registering or
// unregistering. Failures here come back as bare codes, without the error info that CreationFailed
// adds.
HRESULT CallServerEntry(const std::string& path, const char* entry) {
  HMODULE h = LoadServer(path);
  if (!h) return CO_E_DLLNOTFOUND;
  auto fn = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(h, entry));
  return fn ? fn() : CO_E_ERRORINDLL;
}
}  // namespace

HRESULT RegisterServerLibrary(const std::string& path) {
  return CallServerEntry(path, "DllRegisterServer");
}

HRESULT UnregisterServerLibrary(const std::string& path) {
  return CallServerEntry(path, "DllUnregisterServer");
}

std::vector<RegisteredClass> RegisteredClasses() {
  std::vector<RegisteredClass> out;
  for (const std::string& sub : plat::RegSubKeys(HKEY_CLASSES_ROOT, "CLSID")) {
    RegisteredClass c{};
    // Subkeys whose names are not GUIDs are skipped.
    if (!GuidFromString(sub, c.clsid)) continue;
    // The result is ignored on purpose: a class without a ProgID is still listed.
    plat::RegGetString(HKEY_CLASSES_ROOT, "CLSID\\" + sub + "\\ProgID", "", c.progId);
    out.push_back(c);
  }
  return out;
}

}  // namespace com
