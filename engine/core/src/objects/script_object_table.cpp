/*
 * Keeps the object and event tables of each program and the live COM objects of each task, in two
 * maps keyed by address. objects_for_task is the way in: it fetches the program's tables, rebuilds
 * the task's slots when the tables have changed, and makes the event sinks. object_create then
 * fills a slot and ConnectEvents advises its sink. DoDeleteTaskObject undoes this in reverse,
 * disconnecting before it releases the object.
 */
#include <cstring>
#include <map>
#include <memory>

#include "com/classreg.h"
#include "com/error_text.h"
#include "engine/log.h"
#include "engine/text.h"
#include "kx/kxfile.h"
#include "object_calls.h"
#include "script_objects.h"

namespace {

struct ProgramEntry {
  // The file the tables came from, compared to notice that another program now sits at the same
  // address.
  std::u16string path;
  std::unique_ptr<ProgramObjects> tables;
};

std::map<const LoadedProgram*, ProgramEntry>& programs() {
  static std::map<const LoadedProgram*, ProgramEntry> m;
  return m;
}

// A std::map keeps its elements in place when others are added, so the pointers objects_for_task
// hands out last until forget_task_objects erases the entry.
std::map<const TaskContext*, TaskObjects>& tasks() {
  static std::map<const TaskContext*, TaskObjects> m;
  return m;
}

GUID to_guid(const kx::Guid& g) {
  GUID out;
  static_assert(sizeof(out) == 16);
  // A plain byte copy, so the file must hold the id in the memory layout of GUID.
  std::memcpy(&out, g.data(), sizeof(out));
  return out;
}

std::unique_ptr<ProgramObjects> read_tables(const LoadedProgram* p) {
  auto tables = std::make_unique<ProgramObjects>();
  CKxFile kx;
  // Empty tables, not null: a program whose file cannot be opened counts as one without objects,
  // and the file is not read again while the path stays the same.
  if (!kx.Open(utf8(p->path.c_str()))) return tables;
  for (std::size_t i = 0; i < kx.ObjectCount(); ++i) {
    auto o = kx.Object(i);
    // Stops instead of skipping, because events name their object by index and a gap would shift
    // the later ones.
    if (!o) break;
    tables->objects.push_back(
        {kx.ObjectName(i), to_guid(o->clsid), o->hasEvents != 0, to_guid(o->eventIid)});
  }
  for (std::size_t i = 0; i < kx.EventCount(); ++i) {
    auto e = kx.Event(i);
    if (!e) break;
    tables->events.push_back({e->object, e->args, e->dispid, e->offset});
  }
  return tables;
}

void init_com_once() {
  static bool done = false;
  if (done) return;
  // Set before the attempt, so a failed CoInitialize is logged once and not repeated.
  done = true;
  set_engine_thread();
  HRESULT hr = CoInitialize(nullptr);
  if (FAILED(hr)) log_error("999 CoInitialize=%s", com::HResultName(hr).c_str());
}

}  // namespace

const ProgramObjects* objects_for_program(const LoadedProgram* p) {
  ProgramEntry& e = programs()[p];
  // A program loaded at the address of an unloaded one gets fresh tables.
  if (!e.tables || e.path != p->path) {
    e.path = p->path;
    // The new tables are built before the old ones are freed, so their address differs from the
    // one just replaced, and objects_for_task sees the change.
    e.tables = read_tables(p);
  }
  return e.tables.get();
}

TaskObjects* objects_for_task(TaskContext* t) {
  const ProgramObjects* prog = objects_for_program(t->program);
  TaskObjects& objs = tasks()[t];
  if (objs.program == prog) return prog->objects.empty() ? nullptr : &objs;
  // The old instances go first, while their slots still exist; the assign below would overwrite
  // their pointers.
  release_task_objects(objs);
  objs.program = prog;
  objs.objects.assign(prog->objects.size(), TaskObject{});
  if (prog->objects.empty()) return nullptr;
  // Has to precede the sinks, as it sets the thread on which they accept events. Programs without
  // objects do not get this far and so do not start COM.
  init_com_once();
  for (unsigned n = 0; n < prog->objects.size(); ++n) {
    const ProgObject& po = prog->objects[n];
    if (po.hasEvents) objs.objects[n].sink = make_event_sink(t, n, po.eventIid);
  }
  return &objs;
}

// Unrun events and pending results are discarded too. The program pointer stays, and
// objects_for_task sets it anew.
void release_task_objects(TaskObjects& objs) {
  for (TaskObject& o : objs.objects) {
    // A sink still advised to a live object must outlive it.
    if (SUCCEEDED(DoDeleteTaskObject(o))) drop_event_sink(o.sink);
  }
  objs.objects.clear();
  objs.events.clear();
  objs.retvals.clear();
  objs.handlerDepth = 0;
  objs.callsInProgress = 0;
}

// Only erases the entry. TaskObject holds raw pointers without a destructor, so
// release_task_objects has to run first.
void forget_task_objects(const TaskContext* t) { tasks().erase(t); }

HRESULT object_create(TaskContext* t, TaskObjects& objs, unsigned n) {
  if (n >= objs.objects.size()) {
    log_error("Object index %d, there are %d object(s) in this task", static_cast<int>(n),
              static_cast<int>(objs.objects.size()));
    return E_INVALIDARG;
  }
  const ProgObject& po = objs.program->objects[n];
  if (po.clsid == GUID_NULL) {
    log_error("Object %s is an interface not a coclass, cannot create", utf8(po.name.c_str()).c_str());
    return REGDB_E_CLASSNOTREG;
  }
  // An object already in the slot is not released here; it must be deleted beforehand.
  TaskObject& o = objs.objects[n];
  HRESULT hr = CoCreateInstance(po.clsid, nullptr,
                                CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                IID_IDispatch, reinterpret_cast<void**>(&o.disp));
  if (FAILED(hr)) {
    o.disp = nullptr;
    log_error("CoCreateInstance(%s)=%s", com::GuidToString(po.clsid).c_str(), com::HResultName(hr).c_str());
    // What the class registry found: the class unregistered, its library gone.
    if (std::string why = com::TakeErrorDescription(); !why.empty()) log_error("%s", why.c_str());
    return hr;
  }
  // A failure from here leaves the object created and its slot filled.
  return ConnectEvents(t, objs, n);
}

HRESULT ConnectEvents(TaskContext*, TaskObjects& objs, unsigned n) {
  TaskObject& o = objs.objects[n];
  // Having no sink, having no object and being connected already all count as success, so repeated
  // calls do not advise twice.
  if (!o.sink || !o.disp || o.point) return S_OK;
  IConnectionPointContainer* cpc = nullptr;
  HRESULT hr = o.disp->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc));
  if (FAILED(hr)) return hr;
  IConnectionPoint* point = nullptr;
  hr = cpc->FindConnectionPoint(o.sink->iid(), &point);
  cpc->Release();
  if (FAILED(hr)) return hr;
  hr = point->Advise(o.sink, &o.cookie);
  if (FAILED(hr)) {
    point->Release();
    return hr;
  }
  // Stored only once Advise has succeeded, since a set point is the mark of a live connection for
  // DisconnectEvents.
  o.point = point;
  return S_OK;
}

HRESULT DisconnectEvents(TaskObject& o) {
  if (!o.point) return S_OK;
  HRESULT hr = o.point->Unadvise(o.cookie);
  // Point and cookie are kept, so the disconnect can be tried again.
  if (FAILED(hr)) return hr;
  o.point->Release();
  o.point = nullptr;
  o.cookie = 0;
  return S_OK;
}

HRESULT DoDeleteTaskObject(TaskObject& o) {
  if (!o.disp) return S_OK;
  // Releasing now could destroy the object while one of its own methods is still running.
  if (o.invokeDepth > 0) {
    log_error("999 Cannot delete object inside invoke");
    return E_FAIL;
  }
  HRESULT hr = DisconnectEvents(o);
  if (FAILED(hr)) return hr;
  o.disp->Release();
  // The sink stays in the slot, ready for the next object_create.
  o.disp = nullptr;
  return S_OK;
}

std::u16string hresult_text(HRESULT hr) { return u16(com::HResultName(hr).c_str()); }
