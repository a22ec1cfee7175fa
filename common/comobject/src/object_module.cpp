/*
 * Holds what the module's objects share: one log with its lock, the popup setting, the run-mode
 * flag and the tables of each class. The tables come from the type library, where the CSERR enum
 * supplies the error codes and the coclass's event interface the event ids and names. They are
 * built at the first request for an identity and then kept.
 */
#include "comobject/object_module.h"

#include "comobject/object_errors.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace {

std::atomic<int> g_errorPopup{-1};   // -1: not read yet
std::atomic<bool> g_runModeStarted{false};

const com::TypeLibrary* LibraryOf(const ObjectIdentity& identity, com::ComPtr<ITypeLib>* keep) {
  com::ComPtr<ITypeInfo> info;
  if (FAILED(com::TypeInfoFromText(identity.typeInfoText(), identity.interfaceName, info.Put()))) return nullptr;
  if (FAILED(info->GetContainingTypeLib(keep->Put(), nullptr))) return nullptr;
  return (*keep)->Library();
}

const com::TypeEnum* CodesOf(const com::TypeLibrary* lib) { return lib ? lib->FindEnum("CSERR") : nullptr; }

}  // namespace

CLogFile& ModuleLogFile() {
  static auto* log = new CLogFile;   // used by the device layer's callbacks until the process ends
  return *log;
}

std::recursive_mutex& ModuleLogLock() {
  static auto* lock = new std::recursive_mutex;   // lives as long as the module's log
  return *lock;
}

void ReadErrorPopupSetting(CLogFile& objectLog) {
  // Any value other than -1 ends the call, so a choice made through SetErrorPopupEnabled is not
  // overwritten by the INI file.
  if (g_errorPopup >= 0) return;
  g_errorPopup = ReadIniYesNo(objectLog, "Control", "ErrorPopup", true) ? 1 : 0;
}

bool ErrorPopupEnabled() { return g_errorPopup != 0; }

void SetErrorPopupEnabled(bool on) { g_errorPopup = on ? 1 : 0; }

// The exchange tests and sets in one step, so just one of several threads gets true.
bool FirstModuleRunModeInit() { return !g_runModeStarted.exchange(true); }

// lib_ is filled while codes_ is being initialised, so it has to be declared ahead of codes_.
ObjectClassTables::ObjectClassTables(const ObjectIdentity& identity)
    : codes_(CodesOf(LibraryOf(identity, &lib_))) {
  const com::TypeLibrary* lib = lib_ ? lib_->Library() : nullptr;
  const com::TypeCoClass* coclass = nullptr;
  if (lib)
    for (const com::TypeCoClass& c : lib->coclasses)
      for (const com::TypeImplemented& i : c.interfaces)
        if (i.interfaceName == identity.interfaceName) coclass = &c;
  const com::TypeInterface* events = coclass ? lib->EventInterface(*coclass) : nullptr;
  if (!events) return;
  eventIid_ = events->iid;
  for (const com::TypeMember& m : events->members) events_.emplace(m.id, m.name);
}

const char* ObjectClassTables::EventName(DISPID id) const {
  auto it = events_.find(id);
  return it == events_.end() ? nullptr : it->second.c_str();
}

DISPID ObjectClassTables::EventId(const char* name) const {
  for (const auto& [id, event] : events_)
    if (event == name) return id;
  return -1;
}

const ObjectClassTables& ClassTablesOf(const ObjectIdentity& identity) {
  static std::mutex mu;
  static auto* tables = new std::unordered_map<const ObjectIdentity*, std::unique_ptr<ObjectClassTables>>;
  std::lock_guard lock(mu);
  // The key is the identity's address, so an identity has to stay in place. Building under the
  // lock prevents two threads from making the same tables.
  auto& slot = (*tables)[&identity];
  if (!slot) slot = std::make_unique<ObjectClassTables>(identity);
  return *slot;
}
