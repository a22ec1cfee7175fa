// LoadLibrary and friends over dlopen. The running program answers to its own
// base name with or without ".exe".
#include "platform/debug.h"
#include "platform/dynlib.h"
#include "platform/error.h"
#include "platform/process.h"

#include "dynlib_search.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

bool IsProgramName(std::string_view name) {
  std::size_t sep = name.find_last_of("/\\");
  if (sep != std::string_view::npos) name.remove_prefix(sep + 1);
  if (name.size() > 4 && strncasecmp(name.data() + name.size() - 4, ".exe", 4) == 0) name.remove_suffix(4);
  std::string self = plat::ExecutableBaseName();
  return name.size() == self.size() && strncasecmp(name.data(), self.c_str(), name.size()) == 0;
}

// The handle of a loaded object without adding a reference to it.
void* Loaded(const char* file) {
  void* h = dlopen(file, RTLD_LAZY | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h;
}

void* ProgramHandle() { return Loaded(nullptr); }

// Full path of a loaded object whose file name is 'file'.
std::string LoadedPath(const std::string& file) {
  struct Search {
    const std::string* file;
    std::string found;
  } s{&file, {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        const char* slash = strrchr(info->dlpi_name, '/');
        if (slash && *s->file == slash + 1) {
          s->found = info->dlpi_name;
          return 1;
        }
        return 0;
      },
      &s);
  return s.found;
}

// Module handles are the loader's link maps; anything else is refused.
link_map* ValidModule(HMODULE module) {
  link_map* map = nullptr;
  if (dlinfo(ProgramHandle(), RTLD_DI_LINKMAP, &map) != 0) return nullptr;
  while (map && map->l_prev) map = map->l_prev;
  for (; map; map = map->l_next)
    if (map == module) return map;
  return nullptr;
}

struct ExportTables {
  std::mutex lock;
  std::vector<std::pair<HMODULE, plat::ExportLookup>> tables;
};

ExportTables& Exports() {
  static ExportTables* t = new ExportTables;   // outlives the modules that leave at exit
  return *t;
}

FARPROC OwnExport(HMODULE module, const char* name) {
  ExportTables& e = Exports();
  std::lock_guard lock(e.lock);
  for (const auto& [m, lookup] : e.tables)
    if (m == module) return lookup(name);
  return nullptr;
}

}  // namespace

void plat::SetModuleExports(HMODULE module, ExportLookup lookup) {
  ExportTables& e = Exports();
  std::lock_guard lock(e.lock);
  auto& t = e.tables;
  t.erase(std::remove_if(t.begin(), t.end(), [module](const auto& row) { return row.first == module; }), t.end());
  if (lookup) t.emplace_back(module, lookup);
}

// The loader's object lookup by address: no search of symbol tables, which
// dladdr makes and which cost each library's attach at start.
HMODULE plat::ModuleOf(const void* address) {
  dl_find_object found{};
  if (_dl_find_object(const_cast<void*>(address), &found) != 0 || !found.dlfo_link_map) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return found.dlfo_link_map;
}

HMODULE LoadLibrary(const char* name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (IsProgramName(name)) return dlopen(nullptr, RTLD_LAZY);
  // Like Windows, a module of that name already in the process is the one
  // given (another reference to it), wherever it was loaded from.
  std::string path = LoadedPath(plat::ModuleFileName(name));
  if (path.empty()) path = plat::FindModule(name);
  if (path.empty()) path = plat::ModuleFileName(name);
  void* h = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!h) {
    std::string simulated = plat::FindSimulatedModule(name);
    if (!simulated.empty()) h = dlopen(simulated.c_str(), RTLD_LAZY | RTLD_LOCAL);
  }
  if (!h) {
    OutputDebugString((std::string("LoadLibrary: ") + dlerror() + "\n").c_str());
    SetLastError(ERROR_MOD_NOT_FOUND);
  }
  return h;
}

BOOL FreeLibrary(HMODULE module) {
  if (!ValidModule(module)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return dlclose(module) == 0 ? TRUE : FALSE;
}

HMODULE GetModuleHandle(const char* name) {
  if (!name || IsProgramName(name)) return ProgramHandle();
  std::string file = plat::ModuleFileName(name);
  std::string path = LoadedPath(file);
  void* h = Loaded(path.empty() ? file.c_str() : path.c_str());
  if (!h) SetLastError(ERROR_MOD_NOT_FOUND);
  return h;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (!ValidModule(module)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Small values are export ordinals, which shared objects do not have.
  if (!name || reinterpret_cast<std::uintptr_t>(name) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (FARPROC own = OwnExport(module, name)) return own;
  void* sym = dlsym(module, name);
  if (!sym) SetLastError(ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(sym);
}

DWORD GetModuleFileName(HMODULE module, char* buf, DWORD size) {
  link_map* map = module ? ValidModule(module) : nullptr;
  if (module && !map) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::string path = map && map->l_name && *map->l_name ? map->l_name : plat::ExecutablePath();
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Like Windows: a path that does not fit is cut, terminated, and reported.
  DWORD n = DWORD(std::min<std::size_t>(path.size(), size - 1));
  std::memcpy(buf, path.data(), n);
  buf[n] = '\0';
  if (n < path.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  SetLastError(ERROR_SUCCESS);
  return n;
}
