/*
 * Turns each decoded request into one path through the debugger library: Handle picks the case by
 * method, unpacks the arguments, makes the call and fills the reply. The state kept between
 * requests is runtime_, which is set while a runtime thread is started and not yet joined.
 * StartPymThread sets it, and DebuggerStop joins the thread and clears it, so a new start is
 * possible only after a stop. The destructor goes through the same stop.
 */
#include "qel_dbg.h"

#include <unistd.h>

#include <chrono>
#include <new>
#include <vector>

#include "platform/text.h"

namespace debugsvr {

namespace {

using dbg::Export;
using dbgwire::Method;

// The runtime's start record and the settings name it points at, freed by
// the runtime thread when PymDllStart returns.
struct RuntimeStart {
  // params.settingsPath points into settings, so the two must stay together at one address. That
  // is why the record lives on the heap and only its unique_ptr moves into the thread: moving the
  // record itself could relocate a short string's characters and leave the pointer dangling.
  PymStartParams params{};
  std::u16string settings;
};

// A fixed wait after the thread is created. Nothing is checked when it ends, so kDbgOk from
// StartPymThread means the thread was launched, not that the runtime is ready.
constexpr auto kStartGrace = std::chrono::milliseconds(100);

// std::get throws std::bad_variant_access when the argument is of another type, and the index is
// not checked here, so the request must already match its method's signature.
std::int32_t Int(const dbgwire::Request& r, std::size_t i) { return std::get<std::int32_t>(r.args[i]); }
const dbgwire::Text& TextArg(const dbgwire::Request& r, std::size_t i) { return std::get<dbgwire::Text>(r.args[i]); }

dbg::BreakpointSpec Spec(const dbgwire::Request& r) { return {Int(r, 0), Int(r, 1), Int(r, 2), Int(r, 3)}; }

}  // namespace

// DebuggerStop returns early, with runtime_ still set, when its export is absent. The detach is
// then needed because destroying a joinable std::thread ends the process through std::terminate.
QelDbg::~QelDbg() {
  if (!runtime_) return;
  DebuggerStop();
  // A library that cannot stop its runtime leaves it to the process's end.
  if (runtime_) runtime_->detach();
}

// Needs a settings name and no runtime already running; either failing gives the same kDbgBadArgs,
// before the library is asked for its export.
std::int32_t QelDbg::StartPymThread(const dbgwire::Text& settings) {
  if (!settings || runtime_) return dbg::kDbgBadArgs;
  PymDllStartFn start = lib_.Start();
  if (!start) return dbg::kDbgNoExport;
  std::unique_ptr<RuntimeStart> record;
  try {
    record = std::make_unique<RuntimeStart>();
    record->settings = *settings;
    // Taken only after the string has its final value, since an assignment may move its
    // characters.
    record->params.settingsPath = record->settings.c_str();
    runtime_ = std::make_unique<std::thread>([start, rec = std::move(record)] { start(&rec->params); });
  } catch (const std::bad_alloc&) {
    return dbg::kDbgNoMemory;
  }
  std::this_thread::sleep_for(kStartGrace);
  return dbg::kDbgOk;
}

// Checks the export, then the directory and descriptor, and changes directory before the library
// is called. The working directory belongs to the whole process, so the runtime thread sees the
// change too. When the call is not reached, maxBytes keeps the caller's value.
std::int32_t QelDbg::DebuggerStart(const dbgwire::Text& dir, int fd, std::int32_t& maxBytes) {
  std::int32_t r = dbg::kDbgBadArgs;
  if (!lib_.Get<Export::DbgDebuggerStart>())
    r = dbg::kDbgNoExport;
  else if (dir && fd >= 0 && chdir(plat::U16ToUtf8(*dir).c_str()) == 0)
    r = lib_.Call<Export::DbgDebuggerStart>(fd, &maxBytes);
  // The library keeps the pipe only when it took it.
  if (r != dbg::kDbgOk && fd >= 0) close(fd);
  return r;
}

// The stop call comes before the join because the join waits until PymDllStart returns. Without a
// runtime thread the call is still made and its result returned.
std::int32_t QelDbg::DebuggerStop() {
  if (!lib_.Get<Export::DbgDebuggerStop>()) return dbg::kDbgNoExport;
  std::int32_t r = lib_.Call<Export::DbgDebuggerStop>();
  if (runtime_) {
    runtime_->join();
    runtime_.reset();
  }
  return r;
}

// Builds a null-ended pointer array whose count leaves out the null: two arguments give three
// entries and a count of 2. An absent list gives count 0 and a null array, while an empty one
// gives count 0 and an array holding just the null. The pointers borrow the request's strings, so
// the request must outlive the call.
std::int32_t QelDbg::StartTask(const dbgwire::Request& r, bool load) {
  const dbgwire::Text& name = TextArg(r, 0);
  const dbgwire::TextList& args = std::get<dbgwire::TextList>(r.args[1]);
  std::vector<const char16_t*> list;
  if (args) {
    for (const auto& a : *args) list.push_back(a.c_str());
    list.push_back(nullptr);
  }
  const char16_t* n = name ? name->c_str() : nullptr;
  auto count = static_cast<std::int32_t>(args ? args->size() : 0);
  const char16_t* const* argv = args ? list.data() : nullptr;
  if (load) return lib_.Call<Export::DbgLoadTask>(n, count, argv, Int(r, 2));
  return lib_.Call<Export::DbgStartTask>(n, count, argv);
}

// The buffer starts zeroed, so text comes out empty if the library writes nothing. The text is
// taken whatever the result is.
std::int32_t QelDbg::Value(const dbgwire::Request& r, std::u16string& text) {
  std::vector<char16_t> buffer(dbg::kValueBufferUnits, u'\0');
  std::int32_t result = r.method == Method::GetVarValue
                            ? lib_.Call<Export::DbgGetVarValue>(Int(r, 0), Int(r, 1), buffer.data())
                            : lib_.Call<Export::DbgGetArrayValue>(Int(r, 0), Int(r, 1), Int(r, 2), buffer.data());
  // Ends the text inside the buffer even if the library filled it to the last unit.
  buffer.back() = u'\0';
  text = buffer.data();
  return result;
}

dbgwire::Reply QelDbg::Handle(const dbgwire::Request& r, int fd) {
  dbgwire::Reply reply{r.method, dbg::kDbgOk, std::nullopt};
  // DebuggerStart alone makes use of a descriptor and settles its ownership itself; for other
  // methods it is closed here so that it does not leak.
  if (r.method != Method::DebuggerStart && fd >= 0) close(fd);
  // A reference into the reply, so assigning it in a case is enough to set what is returned.
  std::int32_t& result = reply.result;
  switch (r.method) {
    case Method::StartPymThread: result = StartPymThread(TextArg(r, 0)); break;
    case Method::DebuggerStart: {
      std::int32_t maxBytes = 0;
      result = DebuggerStart(TextArg(r, 0), fd, maxBytes);
      // Set even when the start failed, in which case it is 0 unless the library wrote to it.
      reply.out = maxBytes;
      break;
    }
    case Method::DebuggerStop: result = DebuggerStop(); break;
    case Method::StartTask: result = StartTask(r, false); break;
    case Method::LoadTask: result = StartTask(r, true); break;
    case Method::GetTaskInfo: result = lib_.Call<Export::DbgGetTaskInfo>(); break;
    case Method::SetBreakPoint: {
      dbg::BreakpointSpec s = Spec(r);
      result = lib_.Call<Export::DbgSetBreakPoint>(&s);
      break;
    }
    case Method::ClearBreakPoint: {
      dbg::BreakpointSpec s = Spec(r);
      result = lib_.Call<Export::DbgClearBreakpoint>(&s);
      break;
    }
    case Method::ResumeTask: result = lib_.Call<Export::DbgResumeTask>(Int(r, 0)); break;
    case Method::ClearAllBreakpoints: result = lib_.Call<Export::DbgClearAllBreakpoints>(); break;
    case Method::GetVarValue:
    case Method::GetArrayValue: {
      std::u16string text;
      result = Value(r, text);
      reply.out = dbgwire::Text{std::move(text)};
      break;
    }
    case Method::GetTaskState: result = lib_.Call<Export::DbgGetTaskState>(Int(r, 0)); break;
    case Method::StepNext: result = lib_.Call<Export::DbgStepNext>(Int(r, 0)); break;
    case Method::StepInto: result = lib_.Call<Export::DbgStepInto>(Int(r, 0)); break;
    case Method::StepOut: result = lib_.Call<Export::DbgStepOut>(Int(r, 0)); break;
    case Method::BreakAllTasks: result = lib_.Call<Export::DbgBreakAllTasks>(); break;
    case Method::BreakTask: result = lib_.Call<Export::DbgBreakTask>(Int(r, 0)); break;
    case Method::GetNrTasks: result = lib_.Call<Export::DbgGetNrTasks>(); break;
    case Method::GetStack: result = lib_.Call<Export::DbgGetStack>(Int(r, 0)); break;
    case Method::SetOption: result = lib_.Call<Export::DbgSetOption>(Int(r, 0), Int(r, 1)); break;
    case Method::GetOption: {
      std::int32_t value = 0;
      result = lib_.Call<Export::DbgGetOption>(Int(r, 0), &value);
      reply.out = value;
      break;
    }
    case Method::KillTask: result = lib_.Call<Export::DbgKillTask>(Int(r, 0)); break;
    case Method::RestartTask: result = lib_.Call<Export::DbgRestartTask>(Int(r, 0)); break;
    // Answered with an error without reaching the library.
    case Method::Create: result = dbg::kDbgBadArgs; break;
  }
  return reply;
}

}  // namespace debugsvr
