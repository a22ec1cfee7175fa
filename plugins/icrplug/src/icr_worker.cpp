// The worker thread: it creates the board switching object, listens to its
// events, and runs the requests posted by the script functions in turn.
#include "icrplug.h"

#include "com/classreg.h"
#include "com/errorinfo.h"
#include "com/hresult.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "platform/window.h"

#include <atomic>
#include <memory>
#include <new>

namespace icr {

// Zeroed until RLLInfo binds the callbacks, hence the null test in Log.
Engine g_engine{};
// Has no lock, so code on other threads has to reach it through a message, as on_task_notify does.
Worker g_worker;

namespace {

// Lies below kFirstRequest, so the loop cannot mistake it for a request.
constexpr UINT kMsgTaskEnded = WM_USER + 2;   // wParam: the task

// Stored before g_ready is set, so it is valid for whoever has waited for that flag.
std::atomic<DWORD> g_threadId{0};
std::atomic<bool> g_ready{false};
// While false, PostRequest refuses without suspending the task.
std::atomic<bool> g_running{false};

void wake(int task, const std::u16string& text) { g_engine.wakeupW(task, text.c_str()); }

// The event is stored before the waiting tasks are woken, so a woken task finds it in the queue.
// Exceptions are caught here so that they do not cross the COM call into the object.
bool on_ring_status(LONG board, LONG ring, bool status) {
  try {
    g_worker.rings.Arrived({board, ring, status}, [](int task) { wake(task, u"1"); });
    return true;
  } catch (...) {
    Log("@E icrplug: Exception trying to save RingStatus event");
    return false;
  }
}

// Counts its references but does not delete itself at zero: worker_thread owns the listener and
// deletes it after Unadvise.
class IcrObjEventsListener final : public IDispatch {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__IIcrObjEvents) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Arguments arrive last first: status, ring, board.
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    // Other events of the object are accepted and ignored.
    if (id != DISPID__IIcrObjEvents_RingStatus || !p || p->cArgs != 3) return S_OK;
    auto integer = [](const VARIANT& v) {
      VARIANT n;
      VariantInit(&n);
      // A value that cannot be converted counts as 0. A VARIANT_TRUE status converts to -1, which
      // the test against 0 below turns into true.
      LONG value = SUCCEEDED(VariantChangeType(&n, &v, 0, VT_I4)) ? n.lVal : 0;
      VariantClear(&n);
      return value;
    };
    bool stored = on_ring_status(integer(p->rgvarg[2]), integer(p->rgvarg[1]), integer(p->rgvarg[0]) != 0);
    return stored ? S_OK : S_FALSE;
  }

 private:
  std::atomic<ULONG> refs_{0};
};

std::string hr_text(HRESULT hr) { return com::HResultName(hr); }

// The result a task is woken with fits the worker's result buffer.
constexpr std::size_t kMaxResult = 65537;

void run_request(Request request, ThreadArgs* args) {
  std::u16string result;
  bool wakeNow = true;
  try {
    wakeNow = RunOperation(request, *args, result);
    // An overlong text is cut, not refused; the task still receives its first 65537 characters.
    if (result.size() > kMaxResult) result.resize(kMaxResult);
  } catch (...) {
    // The task was suspended by PostRequest, so it has to be woken even when its operation threw;
    // it gets the empty text.
    Log(plat::Format("Exception thrown by icrplug worker thread!  Waking task %d.", args->task));
    result.clear();
    wakeNow = true;
  }
  // Copied first because the arguments are freed before the task is woken.
  int task = args->task;
  delete args;
  if (wakeNow) wake(task, result);
}

// Requests posted before the worker ended are answered with the empty text,
// so that no task stays suspended.
void drain_requests() {
  MSG msg;
  // The filter takes request messages alone, from 33769 up to the last one in the list, and leaves
  // the rest of the queue untouched.
  while (PeekMessage(&msg, 0, kFirstRequest, kFirstRequest + kRequestCount - 1, PM_REMOVE)) {
    std::unique_ptr<ThreadArgs> args(reinterpret_cast<ThreadArgs*>(msg.wParam));
    wake(args->task, u"");
  }
}

// Until the object, its connection point and the listener exist the worker
// serves nothing; a failure ends it.
DWORD worker_thread(void*) {
  MSG msg;
  // Forces the system to create this thread's message queue; PostThreadMessage fails for a thread
  // without one, so this must precede g_ready.
  PeekMessage(&msg, 0, WM_USER, WM_USER, PM_NOREMOVE);
  g_threadId = GetCurrentThreadId();
  // Set before the object exists: requests posted during start-up wait in the queue until the loop
  // serves them or a failure drains them.
  g_running = true;
  g_ready = true;
  HRESULT hr = CoInitialize(nullptr);
  if (FAILED(hr)) {
    Log("@E icrplug: CoInitialize failed, " + hr_text(hr));
    // Cleared before draining, so that later calls are refused instead of joining a queue that no
    // loop reads.
    g_running = false;
    drain_requests();
    return 0;
  }
  IIcrObj* object = nullptr;
  hr = CoCreateInstance(CLSID_IcrObj, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                        IID_IIcrObj, reinterpret_cast<void**>(&object));
  if (FAILED(hr)) {
    Log("@E icrplug: Failed to create ICR ActiveX control, " + hr_text(hr));
    CoUninitialize();
    g_running = false;
    drain_requests();
    return 0;
  }
  auto* listener = new IcrObjEventsListener;
  IConnectionPointContainer* container = nullptr;
  IConnectionPoint* point = nullptr;
  DWORD cookie = 0;
  bool advised = false;
  // The chain stops at the first step that fails and reports it; advised then stays false and the
  // loop is skipped.
  if (FAILED(hr = object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))))
    ReportFailure(hr, "QueryInterface(IID_IConnectionPointContainer, (void **) &pCPC)");
  else if (FAILED(hr = container->FindConnectionPoint(DIID__IIcrObjEvents, &point)))
    ReportFailure(hr, "FindConnectionPoint(__uuidof(_IIcrObjEvents), &gpCP)");
  else if (FAILED(hr = point->Advise(listener, &cookie)))
    ReportFailure(hr, "Advise(gpIcrObjEventsListener, &gdwAdviseCookie)");
  else
    advised = true;
  if (container) container->Release();
  if (advised) {
    if (FAILED(hr = object->put_ErrorPopup(VARIANT_FALSE))) ReportFailure(hr, "put_ErrorPopup(FALSE)");
    // Has to be set before the loop, since the operations use the object without testing it.
    g_worker.object = object;
    // Ends on WM_QUIT, which gives 0, and on an error, which gives -1.
    while (GetMessage(&msg, 0, 0, 0) > 0) {
      if (msg.message >= kFirstRequest && msg.message < kFirstRequest + kRequestCount) {
        run_request(static_cast<Request>(msg.message - kFirstRequest), reinterpret_cast<ThreadArgs*>(msg.wParam));
      } else if (msg.message == kMsgTaskEnded && !msg.hwnd) {
        // Without this a later event would wake a task number that has ended.
        g_worker.rings.Forget(static_cast<int>(msg.wParam));
      } else {
        // Window messages must be dispatched too: COM delivers calls into this single-threaded
        // apartment through them, and timers of windows created on this thread depend on them.
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
    // The object must let go of the listener before it is deleted below.
    point->Unadvise(cookie);
  }
  g_running = false;
  g_worker.object = nullptr;
  delete listener;
  if (point) point->Release();
  object->Release();
  CoUninitialize();
  drain_requests();
  return 0;
}

void on_task_notify(const rll::TaskNotify* n) {
  // Runs outside the worker's loop, so it posts the task number instead of changing the wait set
  // itself.
  if (n && n->event == rll::kNotifyTaskEnd) PostThreadMessage(g_threadId, kMsgTaskEnded, static_cast<WPARAM>(n->task), 0);
}

}  // namespace

void Log(const std::string& line) {
  // The line is passed as an argument, not as the format, so percent signs in it are printed as
  // they are.
  if (g_engine.pymlogW) g_engine.pymlogW(u"%s", plat::Utf8ToU16(line).c_str());
}

void ReportFailure(HRESULT hr, const char* call) {
  std::u16string description;
  IErrorInfo* error = nullptr;
  // GetErrorInfo also clears the thread's error object, so the description can be fetched just
  // once per failure.
  if (GetErrorInfo(0, &error) == S_OK && error) {
    BSTR text = nullptr;
    if (SUCCEEDED(error->GetDescription(&text)) && text) description = std::u16string(com::BstrView(text));
    SysFreeString(text);
    error->Release();
  }
  // Keeps the code part of the HRESULT: 0x80004005 is logged as 16389, which is 0x4005.
  int code = static_cast<int>(hr & 0xFFFF);
  std::string line = std::string("@E icrplug:") + call;
  if (!description.empty()) line += plat::Format("error %d %s", code, plat::U16ToUtf8(description).c_str());
  else line += plat::Format(" error %d", code);
  Log(line);
}

// Posts a request of the calling task; the task is suspended unless the
// request cannot be posted (a worker that did not start or has ended).
const char16_t* PostRequest(Request request, int argc, const char16_t** argv) {
  if (!g_running) {
    Log("@E icrplug: Error posting thread message");
    return u"";
  }
  std::unique_ptr<ThreadArgs> args(new (std::nothrow) ThreadArgs{g_engine.getpid(), argc, {}});
  if (!args) {
    Log("@E icrplug: Error allocating new ThreadArgs");
    return u"";
  }
  try {
    // The worker reads the arguments after this call has returned, so they are copied; a null
    // argument becomes the empty text.
    for (int i = 0; i < argc; ++i) args->argv.emplace_back(argv[i] ? argv[i] : u"");
  } catch (const std::bad_alloc&) {
    Log("@E icrplug: Error allocating new argv");
    return u"";
  }
  // Suspending comes before posting; otherwise the worker could wake the task before it was
  // suspended.
  g_engine.suspend();
  if (!PostThreadMessage(g_threadId, kFirstRequest + request, reinterpret_cast<WPARAM>(args.get()), 0)) {
    Log("@E icrplug: Error posting thread message");
    // Undoes the suspension; the arguments are still owned here and are freed on return.
    wake(args->task, u"");
    return u"";
  }
  // The message now owns the arguments, and run_request or drain_requests frees them. The worker
  // may have done so already, which is harmless because release does not touch the object.
  args.release();
  return u"1";
}

}  // namespace icr

using namespace icr;

RLL_EXPORT const char16_t* ICRPymStart(int, const char16_t**) {
  HANDLE t = CreateThread(nullptr, 0, worker_thread, nullptr, 0, nullptr);
  if (!t) {
    Log("@E icrplug: Fatal error - Could not create worker thread!");
    return u"";
  }
  // Closing the handle does not end the thread.
  CloseHandle(t);
  while (!g_ready) Sleep(1);
  // Registered after the wait, so that on_task_notify finds a valid thread id and an existing
  // message queue.
  g_engine.dtasknotify(on_task_notify);
  return u"";
}

// The worker runs until the process ends.
RLL_EXPORT const char16_t* ICRPymExit(int, const char16_t**) { return u""; }
