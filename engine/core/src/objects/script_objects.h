// Objects of scripts: the per-program object and event tables, each task's
// own instances, and the queue of events waiting to run in the task.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "com/connpoint.h"
#include "engine/task.h"

struct ProgObject {
  std::u16string name;
  CLSID clsid;
  bool hasEvents;
  IID eventIid;
};

struct ProgEvent {
  std::uint16_t object, argCount;
  std::uint32_t dispid, offset;
};

struct ProgramObjects {
  std::vector<ProgObject> objects;
  std::vector<ProgEvent> events;
};

// Receives an object's events for one task object. The engine deletes it
// when the last task object holding it lets it go (objects assigned to one
// another share the source's sink); the COM count only counts.
class CEventSink final : public IDispatch {
 public:
  CEventSink(TaskContext* task, unsigned object, const IID& iid)
      : iid_(iid), task_(task), object_(object) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return refs_ > 0 ? --refs_ : 0; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* excep, UINT* argErr) override;

  const IID& iid() const { return iid_; }
  void hold() { ++holders_; }
  // True when no task object holds it any more.
  bool drop() { return --holders_ == 0; }

 private:
  IID iid_;
  TaskContext* task_;
  ULONG refs_ = 0;
  unsigned object_;
  int holders_ = 1;
};

struct TaskObject {
  IDispatch* disp = nullptr;
  IConnectionPoint* point = nullptr;
  DWORD cookie = 0;
  CEventSink* sink = nullptr;
  std::u16string lastError;
  bool exception = false;
  HRESULT lastResult = S_OK;
  SCODE exceptionCode = 0;
  int invokeDepth = 0;
};

struct QueuedEvent {
  std::uint32_t handler;
  std::vector<std::u16string> args;
};

struct TaskObjects {
  const ProgramObjects* program = nullptr;
  std::vector<TaskObject> objects;
  std::deque<QueuedEvent> events;
  std::deque<std::u16string> retvals;   // results that came while a call was in progress
  int callsInProgress = 0;
  int handlerDepth = 0;
};

// The tables of a loaded program, read from its file on first use.
const ProgramObjects* objects_for_program(const LoadedProgram* p);
// The task's objects, made on first use; null when the program has none.
TaskObjects* objects_for_task(TaskContext* t);
void release_task_objects(TaskObjects& objs);
void forget_task_objects(const TaskContext* t);

HRESULT object_create(TaskContext* t, TaskObjects& objs, unsigned n);
HRESULT ConnectEvents(TaskContext* t, TaskObjects& objs, unsigned n);
HRESULT DisconnectEvents(TaskObject& o);
HRESULT DoDeleteTaskObject(TaskObject& o);

CEventSink* make_event_sink(TaskContext* t, unsigned object, const IID& iid);
// Lets go of the task object's hold; the last one deletes the sink.
void drop_event_sink(CEventSink* s);
// After a handler's return: lowers the handler depth and starts the next event.
void event_returned(TaskContext* t);

bool run_next_event(TaskContext* t);
// Monitor message 1048: an object call made on another thread has ended.
void ObjectResumeTask(int taskNr, const char16_t* text);
// Events are taken only on the thread that made the first task objects.
void set_engine_thread();

std::u16string hresult_text(HRESULT hr);
