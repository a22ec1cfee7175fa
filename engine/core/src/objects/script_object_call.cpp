/*
 * Carries out script calls on COM objects through IDispatch. A call's operands and stack texts are
 * decoded into a Call, the object is created on first use, the texts become VARIANTs, and the
 * result returns as text in the builtin result buffer or as an object in another slot of the task.
 * Object assignment, event checks and the release at task end work on the same per-task object
 * table. Its counters hold events back while a call or handler is running. The interpreter reaches
 * all this through g_object_hooks, filled in at program start.
 */
#include <cstdlib>

#include "engine/builtins.h"
#include "engine/log.h"
#include "engine/text.h"
#include "engine/trace.h"
#include "kx/instruction.h"
#include "kx/opcodes.h"
#include "object_calls.h"
#include "script_objects.h"

namespace {

constexpr unsigned kPut = 69, kGet = 70;
constexpr unsigned kMaxParams = 16;

// Only the form is checked: an optional sign and at least one digit. Text such as "99999999999"
// passes, fails to convert to VT_I4 in str_to_variant and is then sent as a string.
bool is_number(const std::u16string& s) {
  if (s.empty()) return false;
  std::size_t i = (s[0] == u'-' || s[0] == u'+') ? 1 : 0;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return false;
  }
  return true;
}

// On success out owns what it holds and the caller must clear it. Without a definite type, text
// that looks like a whole number goes as VT_I4 and other text as VT_BSTR.
HRESULT str_to_variant(const std::u16string& text, VARIANT* out, VARTYPE type) {
  VariantInit(out);
  if (type == VT_VARIANT || type == VT_PTR) type = is_number(text) ? VT_I4 : VT_BSTR;
  if (type == VT_USERDEFINED) type = VT_I4;
  VARIANT s;
  s.vt = VT_BSTR;
  s.bstrVal = com::BstrFromU16(text);
  if (!s.bstrVal) return E_OUTOFMEMORY;
  // The plain copy hands the string over to out, so s must not be cleared on this path or on the
  // failure path below.
  if (type == VT_BSTR) {
    *out = s;
    return S_OK;
  }
  // Text that does not convert goes as text: the object may take it.
  if (FAILED(VariantChangeType(out, &s, 0, type))) {
    *out = s;
    return S_OK;
  }
  // The converted value is separate from the source string, which is freed here.
  VariantClear(&s);
  return S_OK;
}

HRESULT variant_to_str(VARIANT* v, std::u16string& out) {
  // A variant that only refers to another is followed one step, so the value behind it is
  // converted. v still belongs to the caller.
  if (v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
  switch (v->vt) {
    case VT_EMPTY: out.clear(); return S_OK;
    case VT_BSTR: out = com::BstrView(v->bstrVal); return S_OK;
    case VT_DISPATCH: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "VT_DISPATCH=0x%08lx",
                    static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(v->pdispVal)));
      out = u16(buf);
      return S_OK;
    }
    case VT_ERROR: out = u"VT_ERROR=" + hresult_text(v->scode); return S_OK;
    default: break;
  }
  VARIANT s;
  VariantInit(&s);
  HRESULT hr = VariantChangeType(&s, v, 0, VT_BSTR);
  // If the conversion fails, out gets the name of the error code, so there is a text to show in
  // either case.
  out = FAILED(hr) ? hresult_text(hr) : std::u16string(com::BstrView(s.bstrVal));
  VariantClear(&s);
  return hr;
}

struct Call {
  unsigned op, object, given, total;
  VARTYPE type;   // of a put's value
  DISPID dispid;
  int target;
  const std::uint8_t* types;
  std::vector<std::u16string> args;
  std::u16string value;   // put only
};

Call decode(TaskContext* t, unsigned op, const std::uint8_t* p) {
  Call c;
  c.op = op;
  c.object = kx::ReadU16(p);
  // Two 16-bit halves, low half first: 0x0003 and 0x8001 make 0x80010003.
  c.dispid = static_cast<DISPID>(kx::ReadU16(p + 2) | (kx::ReadU16(p + 4) << 16));
  c.given = kx::ReadU16(p + kx::kObjectArgCountAt);
  c.total = kx::ReadU16(p + 12);
  c.type = kx::ReadU16(p + 6);
  c.types = p + kx::kObjectCallFixed;
  c.target = -1;
  if (op != kPut) {
    // Gets and method calls have one more word before the argument types: the slot that receives
    // an object result, or 0xFFFF for none.
    std::uint16_t to = kx::ReadU16(c.types);
    c.target = to == 0xFFFF ? -1 : to;
    c.types += 2;
  }
  unsigned extra = op == kPut ? 1 : 0;
  // The first argument lies deepest. For a put with two arguments they are at 2 and 1 below the
  // top, with the new value at 0. object_call has already checked that the stack holds them all.
  for (unsigned i = 0; i < c.given; ++i) c.args.emplace_back(task_top(t, c.given + extra - 1 - i));
  if (op == kPut) c.value = task_top(t, 0);
  return c;
}

void record_error(TaskObject& o, HRESULT hr, EXCEPINFO& ex) {
  o.lastResult = hr;
  // Success updates only lastResult; the text and exception of an earlier failure remain until
  // they are cleared.
  if (SUCCEEDED(hr)) return;
  if (hr != DISP_E_EXCEPTION) {
    o.lastError = hresult_text(hr);
    return;
  }
  o.exception = true;
  // The object fills in either scode or wCode, so wCode is used when scode is 0.
  o.exceptionCode = ex.scode ? ex.scode : ex.wCode;
  o.lastError = std::u16string(com::BstrView(ex.bstrSource)) + u": " +
                std::u16string(com::BstrView(ex.bstrDescription));
}

// One traced IDispatch::Invoke.
HRESULT DoInvoke(TaskObject& o, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* ex) {
  UINT argErr = 0;
  // Counts calls now inside the object, which may nest when the object calls back into the script.
  ++o.invokeDepth;
  HRESULT hr = o.disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, params, result, ex, &argErr);
  --o.invokeDepth;
  return hr;
}

void trace_call(const Call& c, const std::u16string& name, const std::u16string& shown) {
  std::string args;
  for (std::size_t i = 0; i < c.args.size(); ++i) args += (i ? "," : "") + utf8(c.args[i].c_str());
  std::string n = utf8(name.c_str());
  std::string r = utf8(shown.c_str());
  if (c.op == kPut) {
    log_printf("@IP %s.0x%02x%s=%s\n%s\n", n.c_str(), static_cast<unsigned>(c.dispid),
               c.args.empty() ? "" : ("(" + args + ")").c_str(), utf8(c.value.c_str()).c_str(), r.c_str());
  } else if (c.op == kGet) {
    log_printf("@IG %s.[0x%02x]%s=%s\n", n.c_str(), static_cast<unsigned>(c.dispid),
               c.args.empty() ? "" : ("(" + args + ")").c_str(), r.c_str());
  } else {
    log_printf("@IM %s.[0x%02x](%s)=%s\n", n.c_str(), static_cast<unsigned>(c.dispid), args.c_str(), r.c_str());
  }
}

// Converts the arguments into 'vars' (last argument first); a failure is logged.
HRESULT build_args(const Call& c, std::vector<VARIANT>& vars) {
  unsigned extra = c.op == kPut ? 1 : 0;
  // IDispatch takes arguments last first, with a put's value at index 0. A put given one argument
  // of two declared has three entries: the value at 0, the missing argument at 1 and the given one
  // at 2.
  vars.resize(std::max(c.total, c.given) + extra);
  // All entries are initialized before any conversion, so the caller can clear the whole vector
  // even after an early return.
  for (VARIANT& v : vars) VariantInit(&v);
  if (c.op == kPut) {
    HRESULT hr = str_to_variant(c.value, &vars[0], c.type);
    if (FAILED(hr)) {
      log_error("Object: cannot convert TCHAR * to BSTR %s", utf8(c.value.c_str()).c_str());
      return hr;
    }
  }
  std::size_t n = vars.size() - extra;
  for (unsigned i = 0; i < n; ++i) {
    VARIANT& v = vars[extra + n - 1 - i];
    if (i >= c.given) {
      // The standard COM marker for an omitted optional argument.
      v.vt = VT_ERROR;
      v.scode = DISP_E_PARAMNOTFOUND;
      continue;
    }
    VARTYPE type = kx::ReadU16(c.types + 2 * i);
    HRESULT hr = str_to_variant(c.args[i], &v, type);
    if (FAILED(hr)) {
      log_error("Object: arg string to variant VT_%d failed, %s", type, com::HResultName(hr).c_str());
      return hr;
    }
  }
  return S_OK;
}

// The call on a created object; the result text, or "" / the code's name on failure.
bool invoke_member(TaskContext* t, TaskObjects& objs, const Call& c, std::u16string& text) {
  TaskObject& o = objs.objects[c.object];
  std::vector<VARIANT> vars;
  HRESULT hr = c.total > kMaxParams ? DISP_E_BADPARAMCOUNT : build_args(c, vars);
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO ex{};
  if (SUCCEEDED(hr)) {
    // IDispatch requires the value of a property put to be passed as a named argument with this
    // id; it names the entry at index 0.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{vars.data(), c.op == kPut ? &named : nullptr, static_cast<UINT>(vars.size()),
                      c.op == kPut ? 1u : 0u};
    WORD flags = c.op == kPut ? DISPATCH_PROPERTYPUT : c.op == kGet ? DISPATCH_PROPERTYGET : DISPATCH_METHOD;
    // While this is above 0, run_event starts no handler, so events that arrive during the call
    // wait in the queue.
    ++objs.callsInProgress;
    hr = DoInvoke(o, c.dispid, flags, &params, &result, &ex);
    --objs.callsInProgress;
  }
  // Must come before ClearExcepInfo, which frees the strings that record_error copies.
  record_error(o, hr, ex);
  com::ClearExcepInfo(&ex);
  for (VARIANT& v : vars) VariantClear(&v);
  bool ok = SUCCEEDED(hr);
  if (ok && c.target >= 0 && static_cast<unsigned>(c.target) < objs.objects.size() &&
      result.vt == VT_DISPATCH) {
    // A target that cannot let its object go keeps it.
    TaskObject& to = objs.objects[c.target];
    if (SUCCEEDED(DoDeleteTaskObject(to))) {
      to.disp = result.pdispVal;
      // The slot takes its own reference, because clearing result below releases the one it came
      // with.
      if (to.disp) to.disp->AddRef();
      ConnectEvents(t, objs, c.target);
    }
    text.clear();
  } else if (ok) {
    variant_to_str(&result, text);
    if (text.size() > static_cast<std::size_t>(max_string_length())) text.resize(max_string_length());
  } else {
    // object_call gives this text as the value of a failed put; failed gets and method calls give
    // the empty text.
    text = c.op == kPut ? hresult_text(hr) : u"";
  }
  VariantClear(&result);
  // Failed calls are logged even when tracing is off.
  if (trace_on(TrActiveX) || !ok) trace_call(c, objs.program->objects[c.object].name, ok ? text : hresult_text(hr));
  return ok;
}

bool object_member(TaskContext* t, unsigned op, const std::uint8_t* p) {
  TaskObjects* objs = objects_for_task(t);
  Call c = decode(t, op, p);
  std::size_t count = objs ? objs->objects.size() : 0;
  if (c.object >= count) {
    log_error("Internal error -- method index %d nr objects %d", static_cast<int>(c.object),
              static_cast<int>(count));
    return false;
  }
  TaskObject& o = objs->objects[c.object];
  // Objects are created at their first use, so a script need not call AX_create beforehand.
  if (!o.disp) {
    HRESULT hr = object_create(t, *objs, c.object);
    if (FAILED(hr)) {
      log_error("Failed to create object %s", com::HResultName(hr).c_str());
      o.lastResult = hr;
      bi_ret_str(op == kPut ? hresult_text(hr).c_str() : u"");
      return false;
    }
  }
  std::u16string text;
  bool ok = invoke_member(t, *objs, c, text);
  bi_ret_strn(text.data(), text.size());
  return ok;
}

void assign_object(TaskContext* t, unsigned to, unsigned from) {
  TaskObjects* objs = objects_for_task(t);
  std::size_t count = objs ? objs->objects.size() : 0;
  if (to >= count || from >= count) {
    log_error("AssignObject: object index %d %d out of range", static_cast<int>(to), static_cast<int>(from));
    return;
  }
  // Must come before the delete, which would otherwise release the very object that is to be
  // assigned.
  if (to == from) return;
  TaskObject& target = objs->objects[to];
  // Still advised or inside a call of its own: the target stays as it is.
  if (FAILED(DoDeleteTaskObject(target))) return;
  TaskObject& source = objs->objects[from];
  target.lastError.clear();
  target.exception = false;
  target.lastResult = S_OK;
  target.exceptionCode = 0;
  target.disp = source.disp;
  // Both slots now share one object, each with its own reference, so either can be released
  // without affecting the other.
  if (target.disp) target.disp->AddRef();
  // The source's events go on to the source's handlers, whichever name calls.
  if (target.sink != source.sink) {
    // The target takes its own hold on the shared sink and gives up the one it had.
    if (source.sink) source.sink->hold();
    drop_event_sink(target.sink);
    target.sink = source.sink;
  }
}

bool run_event(TaskContext* t) {
  TaskObjects* objs = objects_for_task(t);
  // Nothing is lost by returning false: the events stay queued for a later object instruction or
  // doevent.
  if (!objs || objs->handlerDepth > 0 || objs->callsInProgress > 0) return false;
  return run_next_event(t);
}

bool has_event(TaskContext* t) {
  TaskObjects* objs = objects_for_task(t);
  return objs && !objs->events.empty();
}

void task_end(TaskContext* t) {
  // Release needs the task's record, so it comes before the record is forgotten.
  if (TaskObjects* objs = objects_for_task(t)) release_task_objects(*objs);
  forget_task_objects(t);
}

// The hooks' null defaults are constants, set before any such initializer runs, so the order in
// which source files are initialized cannot wipe these entries.
[[maybe_unused]] const bool g_installed = [] {
  g_object_hooks.call = object_member;
  g_object_hooks.assign = assign_object;
  g_object_hooks.run_event = run_event;
  g_object_hooks.has_event = has_event;
  g_object_hooks.event_return = event_returned;
  g_object_hooks.task_end = task_end;
  return true;
}();

}  // namespace
