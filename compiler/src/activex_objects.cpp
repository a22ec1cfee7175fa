/*
 * Resolves declared ActiveX objects against type libraries, accepts event handlers for them and
 * finally writes both as tables. Two kinds of declaration search the libraries loaded by path,
 * while the third starts from a ProgID and finds the library through the registered class;
 * successful ones all end in declare. Objects keep plain pointers into the library models, so
 * libraries_ and classLibraries_ must keep those models alive until write is done. Event entries
 * refer to objects by number, which follows the order of declaration. Problems are reported
 * through diag_, and a failed declaration adds no object.
 */
#include "activex_objects.h"

#include "text_util.h"

#include <kx/format.h>
#include <kx/kxfile.h>

#include "com/error_text.h"

#include <algorithm>
#include <cstdio>

namespace qelc {
namespace {

// Writes the first three fields low byte first and copies the last eight bytes as they are. A
// Data1 of 0x12345678 becomes 78 56 34 12; the shifts make this independent of the host's byte
// order.
kx::Guid toKx(const GUID& g) {
  kx::Guid out{};
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(g.Data1 >> (8 * i));
  out[4] = static_cast<std::uint8_t>(g.Data2);
  out[5] = static_cast<std::uint8_t>(g.Data2 >> 8);
  out[6] = static_cast<std::uint8_t>(g.Data3);
  out[7] = static_cast<std::uint8_t>(g.Data3 >> 8);
  for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(8 + i)] = g.Data4[i];
  return out;
}

}  // namespace

// The library joins the list after it has loaded completely, so a failed load leaves nothing to
// search. Each model is held by its own pointer and keeps its address when the list grows, which
// the declared objects depend on.
void ActiveXObjects::loadTypeLibrary(const std::string& path) {
  auto lib = std::make_unique<com::TypeLibrary>();
  std::string error;
  if (!com::TypeLibrary::Load(hostPath(path), *lib, error)) {
    diag_.error(format("typelib \"%s\" error %s\n", path.c_str(), error.c_str()));
    return;
  }
  libraries_.push_back(std::move(lib));
}

// Finds the interface a program calls and, if the class has one, the interface it raises events
// on. The first is required. A class without an event source succeeds with events set to null, but
// a source that is named and not found in the library is an error.
bool ActiveXObjects::interfacesOf(const com::TypeLibrary& lib, const com::TypeCoClass& coclass,
                                  const com::TypeInterface*& dispatch, const com::TypeInterface*& events,
                                  std::string& error) {
  const com::TypeImplemented* incoming = coclass.Incoming();
  if (!incoming) {
    // Tells a class that lists no interfaces at all from one that lists some but none incoming.
    error = coclass.interfaces.empty() ? format("No dispinterfaces in coclass %s", coclass.name.c_str())
                                       : format("No incoming dispinterface in typelib %s", lib.name.c_str());
    return false;
  }
  dispatch = lib.FindInterface(incoming->interfaceName);
  if (!dispatch) {
    error = format("dispinterface %s not found in typelib %s", incoming->interfaceName.c_str(), lib.name.c_str());
    return false;
  }
  events = nullptr;
  const com::TypeImplemented* source = coclass.Source();
  if (source && !(events = lib.FindInterface(source->interfaceName))) {
    error = format("dispinterface [source] %s not found in typelib %s", source->interfaceName.c_str(),
                   lib.name.c_str());
    return false;
  }
  return true;
}

// Callers check for a duplicate name first. For a name already present, emplace would keep the old
// entry, and byNumber_ would then list that object twice.
void ActiveXObjects::declare(const std::string& object, const com::TypeCoClass* coclass,
                             const com::TypeInterface* dispatch, const com::TypeInterface* events) {
  DeclaredObject o;
  // The number is the object's index in byNumber_: the first object gets 0.
  o.number = static_cast<int>(byNumber_.size());
  o.name = object;
  o.dispatch = dispatch;
  o.events = events;
  o.coclass = coclass;
  auto it = objects_.emplace(object, o).first;
  // Points at the entry inside the map, so this relies on entries staying in place as more are
  // added, and on none being removed.
  byNumber_.push_back(&it->second);
}

// A class takes precedence over an interface of the same name. An object declared from a bare
// interface has no class and no events, so write stores null GUIDs for it and addEventHandler
// refuses its events. A name that is neither is passed over silently, which is why callers look it
// up beforehand.
void ActiveXObjects::declareFrom(const std::string& object, const com::TypeLibrary& lib, const std::string& name) {
  if (const com::TypeCoClass* c = lib.FindCoClass(name)) {
    const com::TypeInterface* dispatch = nullptr;
    const com::TypeInterface* events = nullptr;
    std::string error;
    if (!interfacesOf(lib, *c, dispatch, events, error)) {
      diag_.error(error);
      return;
    }
    declare(object, c, dispatch, events);
    return;
  }
  if (const com::TypeInterface* i = lib.FindInterface(name)) declare(object, nullptr, i, nullptr);
}

void ActiveXObjects::declareByCoClass(const std::string& object, const std::string& name) {
  if (objects_.count(object)) {
    diag_.error(format("%s already declared", object.c_str()));
    return;
  }
  if (libraries_.empty()) {
    diag_.error(format("coclass %s: no typelibs declared", name.c_str()));
    return;
  }
  // The first loaded library that knows the name decides. If its class then proves unusable, the
  // error is reported and later libraries are not tried.
  for (const auto& lib : libraries_)
    if (lib->FindCoClass(name) || lib->FindInterface(name)) {
      declareFrom(object, *lib, name);
      return;
    }
  diag_.error(format("coclass %s not defined in any declared typelib", name.c_str()));
}

void ActiveXObjects::declareByTypelibAndCoClass(const std::string& object, const std::string& libName,
                                                const std::string& name) {
  if (objects_.count(object)) {
    diag_.error(format("%s already declared", object.c_str()));
    return;
  }
  for (const auto& lib : libraries_) {
    // Only the first library with this name is searched; the break below ends the loop even if
    // another one shares the name.
    if (lib->name != libName) continue;
    // A library without that name declares nothing: every member use would fail.
    if (lib->FindCoClass(name) || lib->FindInterface(name)) {
      declareFrom(object, *lib, name);
      return;
    }
    break;
  }
  diag_.error(format("%s.%s not found in any declared typelib", object.c_str(),
                     (libName + "." + name).c_str()));
}

// Needs no loaded type library, as the library comes from the registered class itself.
void ActiveXObjects::declareByProgId(const std::string& object, const std::string& progId) {
  if (objects_.count(object)) {
    diag_.error(format("%s already declared", object.c_str()));
    return;
  }
  const com::TypeLibrary* lib = nullptr;
  const com::TypeCoClass* coclass = nullptr;
  const com::TypeInterface* dispatch = nullptr;
  const com::TypeInterface* events = nullptr;
  HRESULT hr = S_OK;
  std::string error;
  // interfacesOf runs only after resolveProgId has set lib and coclass. If interfacesOf is what
  // fails, hr still holds a success code, so the general message with the error text is used.
  if (resolveProgId(progId, lib, coclass, hr, error) && interfacesOf(*lib, *coclass, dispatch, events, error)) {
    declare(object, coclass, dispatch, events);
  } else if (hr == CO_E_CLASSSTRING) {
    diag_.error(format("Object %s: ProgID \"%s\" not found", object.c_str(), progId.c_str()));
  } else {
    diag_.error(format("Object '%s' ProgID \"%s\" error %s\n", object.c_str(), progId.c_str(), error.c_str()));
  }
}

// Goes from ProgID to class id, to the registration, to the class's library and to the coclass in
// it. On failure hr and error are both set, and the caller picks its message by hr.
bool ActiveXObjects::resolveProgId(const std::string& progId, const com::TypeLibrary*& lib,
                                   const com::TypeCoClass*& coclass, HRESULT& hr, std::string& error) {
  CLSID clsid;
  hr = CLSIDFromProgID(widen(progId).c_str(), &clsid);
  if (FAILED(hr)) {
    error = com::HResultName(hr) + " CLSIDFromProgID(" + progId + ")";
    return false;
  }
  // The list of registered classes is fetched on the first ProgID that resolves and reused for
  // later declarations.
  if (!registeredRead_) {
    registered_ = com::RegisteredClasses();
    registeredRead_ = true;
  }
  auto reg = std::find_if(registered_.begin(), registered_.end(),
                          [&](const com::RegisteredClass& c) { return c.clsid == clsid; });
  if (reg == registered_.end()) {
    hr = REGDB_E_CLASSNOTREG;
    error = format("CLSID %s not found", com::GuidToString(clsid).c_str());
    return false;
  }
  // The class as its own registration names it.
  if (!reg->progId.empty()) {
    // This overwrites clsid, so if the registration's own ProgID leads to another class, that
    // class is the one created and looked up below.
    hr = CLSIDFromProgID(widen(reg->progId).c_str(), &clsid);
    if (FAILED(hr)) {
      error = com::HResultName(hr) + " CLSIDFromProgID(" + reg->progId + ")";
      return false;
    }
  }
  lib = libraryOfClass(clsid, hr, error);
  if (!lib) return false;
  coclass = lib->FindCoClassByClsid(clsid);
  if (!coclass) {
    hr = TYPE_E_ELEMENTNOTFOUND;
    error = format("coclass %s not found in type library %s", com::GuidToString(clsid).c_str(),
                   lib->name.c_str());
    return false;
  }
  return true;
}

// Creates a real instance of the class, so the control's own code runs during compilation. The
// instance serves just to reach its type information and from there the containing library.
const com::TypeLibrary* ActiveXObjects::libraryOfClass(const CLSID& clsid, HRESULT& hr, std::string& error) {
  IDispatch* disp = nullptr;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&disp));
  if (FAILED(hr)) {
    error = com::HResultName(hr) + " CoCreateInstance(IID_IDispatch)=" + com::HResultName(hr);
    // Adds the control's own description of the failure, if it left one.
    if (std::string why = com::TakeErrorDescription(); !why.empty()) error += ": " + why;
    return nullptr;
  }
  ITypeInfo* info = nullptr;
  hr = disp->GetTypeInfo(0, 0, &info);
  // Released before the result is tested, so the error path needs no release of its own; info
  // holds a separate reference.
  disp->Release();
  if (FAILED(hr) || !info) {
    // A call that succeeds without giving a pointer is turned into a failure code, so the caller
    // does not see success beside a null library.
    if (SUCCEEDED(hr)) hr = E_POINTER;
    error = com::HResultName(hr) + " IDispatch::GetTypeInfo";
    return nullptr;
  }
  ITypeLib* typeLib = nullptr;
  UINT index = 0;
  hr = info->GetContainingTypeLib(&typeLib, &index);
  info->Release();
  if (FAILED(hr) || !typeLib) {
    if (SUCCEEDED(hr)) hr = E_POINTER;
    error = com::HResultName(hr) + " ITypeInfo::GetContainingTypeLib";
    return nullptr;
  }
  // The model is reached through typeLib, which is released below, so the objects must point into
  // a copy that this class owns.
  const com::TypeLibrary* model = typeLib->Library();
  const com::TypeLibrary* kept = nullptr;
  // A library with the same GUID and name is reused, so several controls from one library share a
  // single copy.
  for (const auto& l : classLibraries_)
    if (l->guid == model->guid && l->name == model->name) kept = l.get();
  if (!kept) {
    classLibraries_.push_back(std::make_unique<com::TypeLibrary>(*model));
    kept = classLibraries_.back().get();
  }
  typeLib->Release();
  return kept;
}

// The pointer leads to the stored object itself, which lets addEventHandler change it in place.
DeclaredObject* ActiveXObjects::find(const std::string& name) {
  auto it = objects_.find(name);
  return it == objects_.end() ? nullptr : &it->second;
}

// Returns the event's description on success; null means the problem has already been reported.
// Events are looked up as methods of the source interface, so an object without one rejects every
// event name.
const com::TypeMember* ActiveXObjects::addEventHandler(const std::string& object,
                                                       const std::string& event,
                                                       std::uint32_t offset) {
  DeclaredObject* o = find(object);
  if (!o) {
    diag_.error(format("Object '%s' has not been declared", object.c_str()));
    return nullptr;
  }
  const com::TypeMember* m =
      o->events ? o->events->Find(event, com::MemberKind::Method) : nullptr;
  if (!m) {
    diag_.error(format("'%s' is not an event of object '%s'", event.c_str(), object.c_str()));
    return nullptr;
  }
  // Set only once the event is known to exist, so a rejected handler does not mark the object as
  // having events.
  o->hasEvents = true;
  events_.push_back(EventHandler{o->number, object + "." + event, offset, m->id,
                                 m->DeclaredCount()});
  return m;
}

// Stops at the first entry that is refused and returns false; entries added before it stay in kx.
// From verbosity 4 both tables are also printed as they are written.
bool ActiveXObjects::write(CKxFile& kx, int verbose) const {
  if (verbose >= 4) std::printf("Writing object table\nIndex  Evt?  ClassId\n");
  // Runs in order of number, not of name, so an object's place in the table matches the number its
  // event entries carry.
  for (const DeclaredObject* o : byNumber_) {
    // Null GUIDs stand in where an object has no class or no event interface. The event interface
    // is written even if no handler was added; hasEvents tells the two cases apart.
    GUID clsid = o->coclass ? o->coclass->clsid : GUID_NULL;
    GUID eventIid = o->events ? o->events->iid : GUID_NULL;
    if (verbose >= 4) {
      std::printf("%5d  %4.4s  %s %s\n", o->number, o->hasEvents ? "Yes" : "No",
                  com::GuidToString(clsid).c_str(), o->coclass ? o->coclass->name.c_str() : "");
      if (o->events)
        std::printf("    (Event)  %s %s\n", com::GuidToString(eventIid).c_str(),
                    o->events->name.c_str());
    }
    if (!kx.AddObject(kx::MakeObject(widen(o->name), toKx(clsid), o->hasEvents, toKx(eventIid)))) {
      diag_.report(format("Error writing object table entry: %s\n", kx.GetLastErrorText()));
      return false;
    }
  }
  if (verbose >= 4) std::printf("Writing event table\nObject  Offset      Args  DispId\n");
  for (const EventHandler& e : events_) {
    if (verbose >= 4)
      std::printf("%6d  0x%08lx  %4d  [0x%02x]\n", e.object, static_cast<unsigned long>(e.offset),
                  e.args, static_cast<unsigned>(e.dispid));
    if (!kx.AddEvent(static_cast<std::uint16_t>(e.object), static_cast<std::uint16_t>(e.args),
                     static_cast<std::uint32_t>(e.dispid), e.offset)) {
      diag_.report(format("Error writing object table entry: %s\n", kx.GetLastErrorText()));
      return false;
    }
  }
  return true;
}

}  // namespace qelc
