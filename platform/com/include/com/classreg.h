// Class registry and object creation. Classes are registered under
// HKEY_CLASSES_ROOT as usual:
//   CLSID\{clsid}                  (default) = description
//   CLSID\{clsid}\InprocServer32   (default) = path of the object library
//   CLSID\{clsid}\ProgID           (default) = the versioned ProgID
//   CLSID\{clsid}\VersionIndependentProgID, CLSID\{clsid}\TypeLib
//   <ProgID>\CLSID                 (default) = {clsid}
//   <ProgID>\CurVer                (default) = the current versioned ProgID
// CoCreateInstance loads the library (kept loaded for the life of the
// process) and asks its exported DllGetClassObject for a class factory.
// There are no apartments: CoInitialize only counts, and creation does not
// require it.
#pragma once
#include "com/unknown.h"
#include "com/bstr.h"
#include <string>
#include <vector>

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_ALL = 0x17;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_MULTITHREADED = 0x0;

// Exports of an object library, looked up by these plain names.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID iid, void** out);
using DllRegisterServerFn = HRESULT (*)();

HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD flags);
void CoUninitialize();

HRESULT CoGetClassObject(REFCLSID clsid, DWORD ctx, void* reserved, REFIID iid, void** out);
// Aggregation is not supported (CLASS_E_NOAGGREGATION with an outer object).
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD ctx, REFIID iid, void** out);

void* CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(void* p);

// Unknown or unreadable ProgID: CO_E_CLASSSTRING.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* out);
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out);
// Out-strings are CoTaskMemAlloc'ed.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* out);
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* out);

namespace com {

struct ProgIdEntry {
  std::string progId;
  std::string curVer;        // set for a version-independent ProgID
  std::string description;   // empty: the class's description
};

struct ClassRegistration {
  CLSID clsid;
  std::string description;
  std::vector<ProgIdEntry> progIds;   // the first is the class's own ProgID
  GUID typeLib;                       // GUID_NULL: none
  bool control = false;               // Programmable, Control, Insertable, bitmap 1, MiscStatus, Version
  bool namedByProgId = false;         // the CLSID key's default is the own ProgID, not the description
};

// Writes the keys above for one class served by the library at modulePath;
// SELFREG_E_CLASS when the registry refuses.
HRESULT RegisterClassObject(const ClassRegistration& reg, const std::string& modulePath);
HRESULT UnregisterClassObject(const ClassRegistration& reg);

struct RegisteredClass {
  CLSID clsid;
  std::string progId;   // empty when the class has none
};
// Every subkey of HKEY_CLASSES_ROOT\CLSID that is a class id, with its ProgID.
std::vector<RegisteredClass> RegisteredClasses();

// Loads the object library at 'path' and calls its DllRegisterServer (or
// DllUnregisterServer); CO_E_DLLNOTFOUND / CO_E_ERRORINDLL when it cannot.
HRESULT RegisterServerLibrary(const std::string& path);
HRESULT UnregisterServerLibrary(const std::string& path);

// Path of the loaded library holding 'address' (for self-registration).
std::string ModulePathOf(const void* address);

// A class factory around a creation function (the object starts with one
// reference, handed to the caller through QueryInterface).
using CreateFunction = HRESULT (*)(REFIID iid, void** out);
HRESULT MakeClassFactory(CreateFunction create, REFIID iid, void** out);

}  // namespace com
