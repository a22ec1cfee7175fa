/*
 * Turns a library argument into a full path, has the com layer register or unregister it, and
 * words the result as a line of text. Apply settles the path first and uses it for both the call
 * and the message. ListClasses goes the other way, from the registered classes back to their
 * libraries on disk.
 */
#include "registration.h"

#include "com/classreg.h"
#include "com/guid.h"
#include "com/hresult.h"
#include "platform/dynlib.h"
#include "platform/registry.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace regsvr {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The registry records the library by its full path, which stays right
// wherever the caller ran from.
std::string LibraryPath(const std::string& library) {
  // "./libx.so" holds a slash and is taken as a path; plain "libx.so" is looked up as a module.
  std::string path = library.find('/') != std::string::npos ? library : plat::FindModule(library);
  if (path.empty()) return library;
  char full[PATH_MAX];
  // realpath fails for a file that does not exist; the unresolved path is kept so that the failure
  // text can still name it.
  return ::realpath(path.c_str(), full) ? std::string(full) : path;
}

std::string Failure(HRESULT hr, const std::string& path, const char* entry) {
  // One code covers both an absent file and one that will not load, so a look at the disk picks
  // the wording.
  if (hr == CO_E_DLLNOTFOUND)
    return Exists(path) ? path + ": cannot be loaded as an object library" : path + ": no such object library";
  if (hr == CO_E_ERRORINDLL) return path + ": not an object library (no " + entry + " export)";
  return path + ": " + entry + " failed, " + com::HResultName(hr);
}

}  // namespace

Outcome Apply(Action action, const std::string& library) {
  const std::string path = LibraryPath(library);
  const bool reg = action == Action::Register;
  const char* entry = reg ? "DllRegisterServer" : "DllUnregisterServer";
  HRESULT hr = reg ? com::RegisterServerLibrary(path) : com::UnregisterServerLibrary(path);
  if (FAILED(hr)) return {false, Failure(hr, path, entry)};
  return {true, path + (reg ? ": classes registered" : ": classes unregistered")};
}

std::vector<ClassLine> ListClasses() {
  std::vector<ClassLine> lines;
  for (const com::RegisteredClass& c : com::RegisteredClasses()) {
    const std::string id = com::GuidToString(c.clsid);
    std::string library;
    plat::RegGetString(HKEY_CLASSES_ROOT, "CLSID\\" + id + "\\InprocServer32", "", library);
    ClassLine line;
    // A class with no library path recorded counts as missing too, and shows "-" in its place.
    line.libraryPresent = !library.empty() && Exists(library);
    line.text = id + " " + (c.progId.empty() ? "-" : c.progId) + " " + (library.empty() ? "-" : library);
    if (!line.libraryPresent) line.text += " (library missing)";
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace regsvr
