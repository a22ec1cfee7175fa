/*
 * Turns COM events into handler runs inside a script task. CEventSink::Invoke matches the event to
 * the program's table and copies its arguments as text, and queue_event appends it to the task's
 * queue. When the task can take it, run_next_event pops the oldest event and DoFireEvent builds a
 * call frame for the handler; event_returned then lowers the depth and starts the next one.
 * Results of object calls arrive through ObjectResumeTask, which resumes the waiting task or sets
 * the text aside for event_returned to push.
 */
#include <new>
#include <thread>

#include "engine/builtins.h"
#include "engine/log.h"
#include "settings/settings.h"
#include "engine/text.h"
#include "engine/trace.h"
#include "script_objects.h"

namespace {

// Default-constructed it matches no running thread, so Invoke refuses events until
// set_engine_thread has run.
std::thread::id g_event_thread;

// Converts into its own VARIANT, leaving the caller's argument unchanged. An argument that has no
// text form yields the name of the error instead.
std::u16string event_arg_text(VARIANT* v) {
  VARIANT s;
  VariantInit(&s);
  HRESULT hr = VariantChangeType(&s, v, 0, VT_BSTR);
  std::u16string text = FAILED(hr) ? hresult_text(hr) : std::u16string(com::BstrView(s.bstrVal));
  VariantClear(&s);
  return text;
}

// Calls the handler like a far call, on top of whatever the task was doing.
bool DoFireEvent(TaskContext* t, const QueuedEvent& e) {
  // The handler may change what the interrupted steps borrowed.
  task_keep_borrowed(t);
  for (const std::u16string& a : e.args) {
    if (!task_push_str(t, a.c_str())) return false;
  }
  if (t->state != TaskState::Exec) {
    log_error("DoFireEvent, task state=%d", static_cast<int>(t->state));
    StopTask(t, u"?");
    log_call_chain();
    return false;
  }
  // Room is needed for both the return item and the link item: with a capacity of 100, depth 98
  // still fits and 99 does not.
  if (t->depth + 2 > t->stackCapacity) {
    log_error("Out of memory (QueueEvent)");
    return false;
  }
  unsigned n = static_cast<unsigned>(e.args.size());
  t->items[t->depth++] = StackItem{0, t->strTop, t->pc, kItemReturn};
  // The link packs the caller's frame into the low 16 bits and the argument count above it: frame
  // 5 with 3 arguments gives 0x30005.
  t->items[t->depth++] = StackItem{0, t->strTop, (t->frame & 0xFFFF) | (n << 16), kItemLink};
  t->frame = t->depth - 1;
  // Must follow the return item, which saved the interrupted pc.
  t->pc = e.handler;
  return true;
}

void queue_event(TaskContext* t, TaskObjects& objs, QueuedEvent e) {
  objs.events.push_back(std::move(e));
  // A task in waitevent is woken by the event itself: it moves to the front of the run list, and
  // the handler then starts on top of it.
  if (t->state == TaskState::Wait && t->waitingEvent && objs.callsInProgress == 0) {
    t->waitingEvent = false;
    list_unlink(t);
    list_push_front(g_run_list, t);
    t->state = TaskState::Exec;
  }
  // Otherwise the event stays queued; if a handler is running, event_returned picks it up.
  if (t->state != TaskState::Exec || objs.handlerDepth != 0 || objs.callsInProgress != 0) return;
  // Inside the task's own builtin or plug-in call (one that lets the
  // engine's messages through) the handler waits for the call's end.
  if (in_call_of(t)) g_call.atEnd |= kCallEventsWait;
  else run_next_event(t);
}

}  // namespace

HRESULT CEventSink::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // The event interface is answered with the plain IDispatch pointer, so the source has to deliver
  // its events through Invoke.
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == iid_) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT CEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                           EXCEPINFO*, UINT*) {
  if (std::this_thread::get_id() != g_event_thread) {
    log_error("ActiveX event fired on background thread");
    return S_FALSE;
  }
  TaskObjects* objs = objects_for_task(task_);
  if (!objs) return S_OK;
  const ProgEvent* handler = nullptr;
  for (const ProgEvent& e : objs->program->events) {
    // The loop runs to the end, so of several entries for the same event the last one wins.
    if (e.object == object_ && static_cast<DISPID>(e.dispid) == id) handler = &e;
  }
  if (!handler) return S_OK;
  QueuedEvent e{handler->offset, {}};
  UINT given = params ? params->cArgs : 0;
  for (unsigned i = 0; i < handler->argCount; ++i) {
    // COM passes arguments in reverse: with 3 given, argument 0 is rgvarg[2]. The handler gets
    // exactly argCount texts; missing ones are empty and extra ones are dropped.
    std::u16string a = i < given ? event_arg_text(&params->rgvarg[given - 1 - i]) : std::u16string();
    if (a.size() > static_cast<std::size_t>(max_string_length())) a.resize(max_string_length());
    e.args.push_back(std::move(a));
  }
  if (trace_on(TrActiveX)) {
    std::string line = "@T " + utf8(objs->program->objects[object_].name.c_str()) +
                       " Event DispId=" + std::to_string(id) + " Args=(";
    for (std::size_t i = 0; i < e.args.size(); ++i) line += (i ? "," : "") + utf8(e.args[i].c_str());
    log_printf("%s)\n", line.c_str());
  }
  // Comes after the trace, which still reads the texts moved away here.
  queue_event(task_, *objs, std::move(e));
  return S_OK;
}

CEventSink* make_event_sink(TaskContext* t, unsigned object, const IID& iid) {
  // The sink starts with one holder, the task object it is made for. On null that object simply
  // gets no events, as ConnectEvents skips it.
  auto* s = new (std::nothrow) CEventSink(t, object, iid);
  if (!s) log_error("668 Error -- new CEventSink exception");
  return s;
}

void drop_event_sink(CEventSink* s) {
  if (s && s->drop()) delete s;
}

bool run_next_event(TaskContext* t) {
  TaskObjects* objs = objects_for_task(t);
  if (!objs || objs->events.empty()) return false;
  QueuedEvent e = std::move(objs->events.front());
  // Removed before the start is tried, so an event whose handler cannot start is not tried again.
  objs->events.pop_front();
  if (!DoFireEvent(t, e)) return false;
  ++objs->handlerDepth;
  return true;
}

void event_returned(TaskContext* t) {
  TaskObjects* objs = objects_for_task(t);
  if (!objs) return;
  if (objs->handlerDepth > 0) --objs->handlerDepth;
  if (objs->handlerDepth == 0 && t->state == TaskState::Exec) run_next_event(t);
  // Results set aside during a call are pushed oldest first.
  while (!objs->retvals.empty() && t->state == TaskState::Exec) {
    task_push_str(t, objs->retvals.front().c_str());
    objs->retvals.pop_front();
  }
}

void ObjectResumeTask(int taskNr, const char16_t* text) {
  int max = setting_int(setting_row::Task_MaxCount);
  if (taskNr < 0 || taskNr >= max) {
    log_error("ObjectResumeTask: TaskNr=%d, max=%d", taskNr, max);
    return;
  }
  if (!text) {
    log_error("ObjectResumeTask: Value=NULL");
    return;
  }
  TaskContext* t = task_by_number(taskNr);
  TaskObjects* objs = t ? objects_for_task(t) : nullptr;
  // While a call is in progress the task cannot take the value yet, so the text is copied into the
  // queue.
  if (objs && objs->callsInProgress > 0) {
    objs->retvals.emplace_back(text);
    return;
  }
  // A task in waitevent takes no value: resuming it would end the engine.
  if (t && t->state == TaskState::Wait && !t->waitingEvent) ResumeTask(t, text);
  else log_error("OnObjResumeTask: State=%d", t ? static_cast<int>(t->state) : 0);
}

void set_engine_thread() { g_event_thread = std::this_thread::get_id(); }
