// The hub plug-in's frame: its exports, the binding of the engine's
// callbacks, the per-task records with their hub objects, the event sink,
// the timer windows of message waits and the end of a task.
#include "hubplug.h"

#include "mtnlib/mtnlib.h"

#include "com/classreg.h"
#include "com/error_text.h"
#include "com/errorinfo.h"
#include "com/hresult.h"
#include "platform/debug.h"
#include "platform/dynlib.h"
#include "platform/error.h"
#include "platform/process.h"
#include "platform/text.h"
#include "qel/build_stamp.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace hubplug {

// Connects script tasks to network hub objects and turns hub events, time-outs and task ends into
// thread messages that end a task's wait. RLLInfo binds the engine's callbacks and HubPymStart
// registers for task ends, so they must run in that order. The first GetHub on a background thread
// creates the hub object, its event sink and a hidden window, and keeps them in the task's record.
// From then on the sink, the window's timer and the task-end notice share the record's waiting
// flags: whichever finds a flag set clears it and posts the result, and a later one finds nothing
// left to end.
Engine g_engine{};

namespace {

// Sent to the hidden window and not to the thread's queue, so hidden_window_proc handles it.
constexpr UINT kMsgTaskStopped = WM_USER + 1;   // wParam: the task
constexpr char kWindowClass[] = "HubPlugHiddenWindowClass";
constexpr char kWindowTitle[] = "KestrinNetworkHubRLLHiddenWindow";
constexpr std::int32_t kNotifyTaskEnd = 2;

// Indexed by task number. A record keeps its hub object after its task ends, so a later task with
// the same number finds the hub already created and merely reset.
std::array<TaskInfo, kMaxTasks> g_tasks;
// Held for reads and writes of g_tracing; the task records are reached without it.
std::mutex g_lock;
bool g_tracing = false;

void needs_newer_version() { MessageBox(0, "RLL needs newer version of QEL", "QEL RLL", MB_OK | MB_ICONERROR); }

// What a callback the engine does not export is bound to.
template <class Fn>
struct Missing;
// Takes the callback's pointer type apart, so that Call has exactly the slot's signature. R()
// gives 0, false or null, and is also valid where the callback returns void.
template <class R, class... A>
struct Missing<R (*)(A...)> {
  static R Call(A...) {
    needs_newer_version();
    return R();
  }
};
// Callbacks with a C ellipsis, such as pymlogW, are a distinct function type that the first
// specialization does not match.
template <class R, class... A>
struct Missing<R (*)(A..., ...)> {
  static R Call(A..., ...) {
    needs_newer_version();
    return R();
  }
};

// Afterwards the slot is never null, so callers need no check. A callback the engine lacks shows
// its message box when it is called, not while the plug-in loads.
template <class Fn>
void bind(HMODULE engine, const char* name, Fn& slot) {
  slot = reinterpret_cast<Fn>(GetProcAddress(engine, name));
  if (!slot) slot = &Missing<Fn>::Call;
}

void bind_engine(HMODULE e) {
  Engine& g = g_engine;
  bind(e, "getpid", g.getpid);
  bind(e, "suspend", g.suspend);
  bind(e, "suspterm", g.suspterm);
  bind(e, "wakeupW", g.wakeupW);
  bind(e, "hangup", g.hangup);
  bind(e, "pymlogW", g.pymlogW);
  bind(e, "vid_writeW", g.vid_writeW);
  bind(e, "deventf", g.deventf);
  bind(e, "ueventf", g.ueventf);
  bind(e, "hangup_t", g.hangup_t);
  bind(e, "dtasknotify", g.dtasknotify);
  bind(e, "settaskvarW", g.settaskvarW);
  bind(e, "gettaskvarW", g.gettaskvarW);
  bind(e, "MaxStringLength", g.MaxStringLength);
  bind(e, "GetPymFileInt", g.GetPymFileInt);
  bind(e, "SetPymFileInt", g.SetPymFileInt);
  bind(e, "GetPymFileBool", g.GetPymFileBool);
  bind(e, "SetPymFileBool", g.SetPymFileBool);
  bind(e, "GetPymFileString", g.GetPymFileString);
  bind(e, "SetPymFileString", g.SetPymFileString);
  bind(e, "GetDefaultPymFileInt", g.GetDefaultPymFileInt);
  bind(e, "GetDefaultPymFileBool", g.GetDefaultPymFileBool);
  bind(e, "GetDefaultPymFileString", g.GetDefaultPymFileString);
  // Copies the callbacks by value, so it has to follow the binding above. The two optional ones
  // bypass bind and stay null when the engine does not export them.
  MtEngine mt{g.getpid, g.suspend, g.wakeupW, g.pymlogW, g.GetPymFileInt};
  // Optional: an engine without them answers by task number alone.
  mt.gettaskgen = reinterpret_cast<decltype(mt.gettaskgen)>(GetProcAddress(e, "gettaskgen"));
  mt.wakeupGenW = reinterpret_cast<decltype(mt.wakeupGenW)>(GetProcAddress(e, "wakeupGenW"));
  MtSetEngine(mt);
}

std::string hr_name(HRESULT hr) { return com::HResultName(hr); }

// Valid numbers are 0 to 4095; what names the event in the log line for others.
TaskInfo* task_record(int task, const char* what) {
  if (task < 0 || task >= kMaxTasks) {
    Log(plat::Format("@E NetworkHub RLL %s(%d), task number out of range", what, task));
    return nullptr;
  }
  return &g_tasks[static_cast<std::size_t>(task)];
}

// Reaches the queue of the background thread that init_ctl noted in the record, whichever thread
// calls this.
void post_to(const TaskInfo& info, UINT message, LPARAM result) {
  PostThreadMessage(info.threadId, message, 0, result);
}

// A failure here is only logged: the caller still goes on to end the wait.
void set_events_off(IHubObj* hub, const char* failure, int task) {
  HRESULT hr = hub->put_MsgEventsEnabled(VARIANT_FALSE);
  if (Tracing()) Log(plat::Format("@I NetworkHub RLL 0x%lx->put_MsgEventsEnabled(VARIANT_FALSE)=%s",
                                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(hub)), hr_name(hr).c_str()));
  if (FAILED(hr)) Log(plat::Format(failure, task, hr_name(hr).c_str()));
}

void on_message_received(int task) {
  TaskInfo* info = task_record(task, "OnMessageReceived");
  if (!info) return;
  if (Tracing()) Log(plat::Format("@I NetworkHub RLL 0x%lx->MessageReceived event",
                                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(info->hub))));
  // An event can arrive after the time-out has already ended the wait. It is logged and dropped,
  // as a second result would be taken for the answer to a later wait.
  if (!info->waitingForMessage) {
    Log(plat::Format("@E NetworkHub RLL OnMessageReceived(%d), bWaitingForMessage=False", task));
    return;
  }
  if (!info->hub) {
    Log(plat::Format("@E NetworkHub RLL OnMessageReceived(%d), pIHubObj=NULL", task));
    return;
  }
  set_events_off(info->hub, "@E NetworkHub RLL OnMessageReceived(%d) put_MsgEventsEnabled(False)=%s", task);
  // Timer ids are the task number plus one, so task 0 uses id 1 and not zero. StartMessageTimer
  // and the window procedure follow the same rule.
  KillTimer(info->window, static_cast<UINT_PTR>(task) + 1);
  info->waitingForMessage = false;
  PostThreadMessage(GetCurrentThreadId(), kMsgMessageArrived, 0, 0);
}

void on_semaphore_acquired(int task) {
  TaskInfo* info = task_record(task, "OnSemaphoreAcquired");
  if (!info) return;
  if (Tracing()) Log(plat::Format("@I NetworkHub RLL 0x%lx->SempahoreAcquired event",
                                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(info->hub))));
  if (!info->waitingForSemaphore) {
    Log(plat::Format("@E NetworkHub RLL OnSemaphoreAcquired(%d), task not waiting for semaphore", task));
    return;
  }
  // A semaphore wait has no timer here and no events to switch off, so clearing the flag and
  // posting the result is all it takes.
  info->waitingForSemaphore = false;
  post_to(*info, kMsgSemaphoreWaitEnded, 0);
}

// Ends the task's waits with -1 (the connection is gone, or the task).
void end_waits(TaskInfo& info, int task, const char* why) {
  // The two waits are tested independently, and a task that waits for nothing gets no message.
  if (info.waitingForSemaphore) {
    Log(plat::Format("@E NetworkHub RLL %s(%d), waking up task waiting for semaphore", why, task));
    info.waitingForSemaphore = false;
    post_to(info, kMsgSemaphoreWaitEnded, -1);
  }
  if (info.waitingForMessage) {
    Log(plat::Format("@E NetworkHub RLL: %s(%d), waking up task waiting for message", why, task));
    // A timer left running would fire into a wait that is already over.
    KillTimer(info.window, static_cast<UINT_PTR>(task) + 1);
    info.waitingForMessage = false;
    post_to(info, kMsgMessageWaitEnded, -1);
  }
}

void on_connection_lost(int task) {
  TaskInfo* info = task_record(task, "OnConnectionLost");
  if (!info) return;
  if (Tracing()) Log(plat::Format("@I NetworkHub RLL 0x%lx->ConnectionLost event",
                                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(info->hub))));
  end_waits(*info, task, "OnConnectionLost");
}

// Receives the hub's events for one task. It holds only the task number, and the handlers look the
// record up at each event.
class CHubEventSink final : public IDispatch {
 public:
  explicit CHubEventSink(int task) : task_(task) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    // The event interface is a dispinterface, so the plain IDispatch pointer serves for it too.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__IHubObjEvents) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  // Reaching zero frees nothing; the sink stays allocated until the process ends.
  ULONG Release() override { return --refs_; }
  HRESULT GetTypeInfoCount(UINT*) override {
    OutputDebugString("WARNING -- CHubEventSink::GetTypeInfoCount!\n");
    return E_NOTIMPL;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override {
    OutputDebugString("WARNING -- CHubEventSink::GetTypeInfo!\n");
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    OutputDebugString("WARNING -- CHubEventSink::GetIDsOfNames!\n");
    return E_NOTIMPL;
  }
  // An event is picked by its id and then checked by its argument count, while the argument values
  // themselves are not read. MessageReceived with one argument, for example, logs cArgs=1 and
  // returns S_FALSE without running the handler. Missing parameters count as zero arguments.
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    UINT args = params ? params->cArgs : 0;
    struct Event {
      DISPID id;
      UINT args;
      void (*handle)(int);
      // A format for the log with one integer, the count received.
      const char* wrongCount;
    };
    static const Event kEvents[] = {
        {DISPID__IHubObjEvents_MessageReceived, 2, on_message_received, "@E MessageReceived event cArgs=%d\n"},
        {DISPID__IHubObjEvents_SemaphoreAcquired, 1, on_semaphore_acquired, "@E SemaphoreAcquired event cArgs=%d\n"},
        {DISPID__IHubObjEvents_ConnectionLost, 0, on_connection_lost, "@E ConnectionLost event cArgs=%d\n"},
    };
    for (const Event& e : kEvents) {
      if (e.id != id) continue;
      if (e.args != args) {
        Log(plat::Format(e.wrongCount, static_cast<int>(args)));
        return S_FALSE;
      }
      e.handle(task_);
      return S_OK;
    }
    Log(plat::Format("@E HubObj Event sink unexpected dispid=%d", static_cast<int>(id)));
    return S_FALSE;
  }

 private:
  int task_;
  std::atomic<ULONG> refs_{0};
};

// A task's message wait timed out, or the engine says the task ended.
LRESULT hidden_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    // wParam is the timer id; undoing the plus one gives the task.
    int task = static_cast<int>(wParam) - 1;
    if (task < 0 || task >= kMaxTasks) {
      Log(plat::Format("@E NetworkHub RLL: Invalid Task index=%d", task));
      return 0;
    }
    TaskInfo& info = g_tasks[static_cast<std::size_t>(task)];
    // Reached when a timer message was already queued while another event ended the wait.
    if (!info.waitingForMessage) {
      Log("@E NetworkHub RLL: WM_TIMER message received by not Waiting For Message");
      return 0;
    }
    info.waitingForMessage = false;
    // A window timer repeats until it is killed, and a wait needs one tick only.
    KillTimer(hwnd, wParam);
    if (info.hub)
      set_events_off(info.hub, "@E NetworkHub RLL: WM_TIMER message received, put_MsgEventsEnabled(VARIANT_FALSE)=%s task %d", task);
    // -2 lets the waiting call tell a time-out from a lost connection, which gives -1.
    post_to(info, kMsgMessageWaitEnded, -2);
    return 0;
  }
  if (message == kMsgTaskStopped) {
    int task = static_cast<int>(wParam);
    TaskInfo* info = task_record(task, "OnTaskStop");
    // A task that never created a hub object has no wait to end and nothing to reset.
    if (!info || !info->hub) return 0;
    // Waits are ended before the reset, while the flags still say what the task was waiting for.
    end_waits(*info, task, "OnTaskStop");
    info->hub->Reset();
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The end of a task (engine thread): a call of it still running gives its
// result to nobody, and its hub object is reset on its own thread.
void on_task_notify(const void* record) {
  // The record starts with two 32-bit integers, the event at offset 0 and the task at offset 4.
  // Copying them out makes no demand on the record's alignment.
  std::int32_t event = 0, task = 0;
  std::memcpy(&event, record, sizeof event);
  std::memcpy(&task, static_cast<const char*>(record) + sizeof event, sizeof task);
  if (event != kNotifyTaskEnd) return;
  if (task < 0 || task >= kMaxTasks) {
    Log(plat::Format("@E NetworkHubRLL: OnTaskStop invalid task nr %d, range %d- %d", task, 0, kMaxTasks - 1));
    return;
  }
  // Comes before the test for a hub, so that tasks which never used one are reported as ended too.
  MtTaskEnded(task);
  const TaskInfo& info = g_tasks[static_cast<std::size_t>(task)];
  // Posting returns at once, so the engine thread does not wait for the reset.
  if (info.hub && info.window) PostMessage(info.window, kMsgTaskStopped, static_cast<WPARAM>(task), 0);
}

// The task's calls give -1 and its last error says why: which class, and
// what the class registry found (not registered, its library missing).
void creation_failed(TaskInfo* info, HRESULT hr) {
  std::string text = "Failed to create HubObj ActiveX control, " + hr_name(hr);
  Log("@E NetworkHub RLL: " + text);
  std::string why = com::TakeErrorDescription();
  // The class and its id go only into the text kept for the script; the log line above is already
  // written.
  text += " (class " + std::string(kHubProgId) + " " + com::GuidToString(CLSID_HubObj) + ")";
  if (!why.empty()) {
    Log("@E NetworkHub RLL: " + why);
    text += ": " + why;
  }
  // Keeps the low 16 bits: class not registered, 0x80040154, becomes 0x0154, which is 340.
  info->lastError = static_cast<std::int16_t>(hr & 0xFFFF);
  info->lastErrorText = text;
}

// Runs on the task's background thread. The hub is stored in the record only after the event
// connection stands, so a failure before that returns null and the next GetHub starts again from
// the top.
IHubObj* init_ctl(TaskInfo* info) {
  // On a repeated attempt the thread is already initialized and the call gives S_FALSE, which does
  // not count as a failure.
  HRESULT hr = CoInitialize(nullptr);
  if (FAILED(hr)) {
    Log("@E NetworkHubRLL: CoInitialize failed, " + hr_name(hr));
    return nullptr;
  }
  // The results of waits are posted to this thread, so it is noted before any event can arrive.
  info->threadId = GetCurrentThreadId();
  int task = MtFindTask(info->threadId);
  IHubObj* hub = nullptr;
  hr = CoCreateInstance(CLSID_HubObj, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                        IID_IHubObj, reinterpret_cast<void**>(&hub));
  if (FAILED(hr)) {
    creation_failed(info, hr);
    return nullptr;
  }
  auto address = [](const void* p) { return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)); };
  if (Tracing()) Log(plat::Format("@I InitCtl(): Instance 0x%lx of HubObj ActiveX created for task %d", address(hub), task));
  auto* sink = new CHubEventSink(task);
  // Message events start switched off; one that arrives outside a wait would only be logged as an
  // error by the sink.
  hr = hub->put_MsgEventsEnabled(VARIANT_FALSE);
  if (Tracing()) Log(plat::Format("@I InitCtl(): NetworkHub RLL 0x%lx->put_MsgEventsEnabled(VARIANT_FALSE)=%s", address(hub), hr_name(hr).c_str()));
  if (FAILED(hr)) Log(plat::Format("@E InitCtl(%d): NetworkHub RLL put_MsgEventsEnabled(False)=%s", task, hr_name(hr).c_str()));
  hr = hub->put_Log(LOG_Disabled);
  if (Tracing()) Log(plat::Format("@I InitCtl(%d): NetworkHub RLL 0x%lx->put_Log(LOG_Disabled)=%s", task, address(hub), hr_name(hr).c_str()));
  if (FAILED(hr)) Log(plat::Format("@E InitCtl(%d): NetworkHub RLL  put_Log(0)=%s", task, hr_name(hr).c_str()));
  IConnectionPointContainer* container = nullptr;
  hr = hub->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  if (FAILED(hr)) {
    Log("@E InitCtl(): NetworkHub RLL QueryIntf(IConnectionPointContainer)=" + hr_name(hr));
    hub->Release();
    return nullptr;
  }
  IConnectionPoint* point = nullptr;
  hr = container->FindConnectionPoint(DIID__IHubObjEvents, &point);
  // Released before the result is tested, so success and failure both give it up.
  container->Release();
  if (FAILED(hr)) {
    Log("@E InitCtl(): NetworkHub RLL pCPC->FindConnectionPoint=" + hr_name(hr));
    hub->Release();
    return nullptr;
  }
  // The connection is kept for the life of the process; the cookie identifies it.
  hr = point->Advise(sink, &info->cookie);
  if (FAILED(hr)) {
    Log("@E InitCtl(): NetworkHub RLL  pCP->Advise()=" + hr_name(hr));
    point->Release();
    hub->Release();
    return nullptr;
  }
  // Created on this thread, so its timer and task-end messages are handled when this thread
  // dispatches them. Without a window the hub is still kept, and only StartMessageTimer fails.
  info->window = plat::CreateHiddenWindow(kWindowClass, kWindowTitle, hidden_window_proc);
  if (!info->window)
    Log(plat::Format("@E NetworkHub RLL: Cannot create hidden window GetLastError=0x%lx", static_cast<unsigned long>(GetLastError())));
  info->sink = sink;
  info->point = point;
  // Set after the window, as GetHub and on_task_notify take a non-null hub to mean that the record
  // is set up.
  info->hub = hub;
  hub->put_ErrorPopup(VARIANT_FALSE);
  return hub;
}

std::u16string version_text() {
  std::string stamp = QEL_BUILD_STAMP;
  // The last eight characters of the build stamp. A shorter stamp would make the start position
  // wrap round and substr throw.
  return plat::Utf8ToU16(stamp.substr(stamp.size() - 8));
}

}  // namespace

void Log(const std::string& text) {
  // The text goes in as an argument and not as the format, so percent signs in it are harmless.
  // Before the engine is bound the line is dropped.
  if (g_engine.pymlogW) g_engine.pymlogW(u"%s", plat::Utf8ToU16(text).c_str());
}

bool Tracing() {
  std::lock_guard lock(g_lock);
  return g_tracing;
}

void SetTracing(bool on) {
  std::lock_guard lock(g_lock);
  g_tracing = on;
}

TaskInfo* GetTaskInfo() {
  // The task is found by the calling thread's id, so this works only on a thread that the task
  // library knows.
  int task = MtFindTask(GetCurrentThreadId());
  if (task < 0 || task >= kMaxTasks) {
    Log(plat::Format("@E NetworkHubRLL: invalid task nr %d, range %d- %d", task, 0, kMaxTasks - 1));
    return nullptr;
  }
  return &g_tasks[static_cast<std::size_t>(task)];
}

IHubObj* GetHub(TaskInfo* info) {
  // Passing null through lets a caller hand over GetTaskInfo's result unchecked.
  if (!info) return nullptr;
  return info->hub ? info->hub : init_ctl(info);
}

void ReportFailure(TaskInfo* info, HRESULT hr, const char* call) {
  std::string description = com::TakeErrorDescription();
  // The low 16 bits are read as signed, so E_UNEXPECTED, 0x8000FFFF, is reported as -1.
  auto code = static_cast<std::int16_t>(hr & 0xFFFF);
  std::string text = call;
  if (!description.empty()) text += plat::Format("error %d %s", code, description.c_str());
  else text += plat::Format(" error %d", code);
  // Without a record the failure is still logged, but no last error is kept.
  if (info) {
    info->lastError = code;
    info->lastErrorText = text;
  }
  Log("@E NetworkHub RLL:" + text);
}

void Trace(IHubObj* hub, const char* call, HRESULT hr) {
  if (!Tracing()) return;
  Log(plat::Format("@I 0x%lx->%s=%s", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(hub)), call,
                   hr_name(hr).c_str()));
}

// On false no timer runs, so the caller must not begin a wait that relies on the time-out.
bool StartMessageTimer(TaskInfo* info, int task, UINT ms) {
  if (!info->window) {
    Log("@E MsgGet(): NetworkHub RLL  Cannot create hidden window");
    return false;
  }
  if (!SetTimer(info->window, static_cast<UINT_PTR>(task) + 1, ms, nullptr)) {
    Log(plat::Format("@E MsgGet(): NetworkHub RLL SetTimer(%u ms) failed, GetLastError=0x%lx", ms,
                     static_cast<unsigned long>(GetLastError())));
    return false;
  }
  return true;
}

}  // namespace hubplug

using namespace hubplug;

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

PLUGIN_EXPORT std::int32_t RLLAPIVersion() { return 2; }
// Matches RLLInfo, which reads the engine's path and writes the version as 16-bit characters.
PLUGIN_EXPORT std::int32_t IsUnicode() { return 1; }

struct RLLFUNCINFO;
const RLLFUNCINFO* HubFunctionTable(std::uint16_t* count);

PLUGIN_EXPORT std::int32_t RLLInfo(const void* enginePath, std::uint16_t* count, const RLLFUNCINFO** table,
                                   void* version) {
  *table = HubFunctionTable(count);
  // The version has at most eight characters, so the cut at 13 does not shorten it, and at most
  // nine units with the terminator are copied.
  std::u16string v = version_text().substr(0, 13);
  std::memcpy(version, v.c_str(), (v.size() + 1) * sizeof(char16_t));
  // Without a path the caller gets the function table and version only, and no callback is bound.
  if (!enginePath) return 0;
  std::string path = plat::U16ToUtf8(static_cast<const char16_t*>(enginePath));
  HMODULE engine = LoadLibrary(path.c_str());
  if (!engine) return 2;
  bind_engine(engine);
  // Hub objects and background threads live until the process ends, so the
  // plug-in's code must stay loaded after the engine lets it go.
  char self[1024];
  if (GetModuleFileName(plat::ModuleOf(reinterpret_cast<const void*>(&RLLInfo)), self, sizeof self)) LoadLibrary(self);
  return 0;
}

PLUGIN_EXPORT void HubPymStart() {
  std::string stamp = QEL_BUILD_STAMP;
  // The stamp must contain "Built ", or substr throws.
  Log("NetworkHub RLL " + stamp.substr(stamp.find("Built ")));
  // Needs the callbacks already bound by an RLLInfo call that was given the engine's path.
  g_engine.dtasknotify(on_task_notify);
}

// Hub objects, threads and tables live until the process ends.
PLUGIN_EXPORT void HubPymExit() {}
