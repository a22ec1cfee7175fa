// Event records posted to the hidden window and the firing of events to
// the object's sinks.
#include "comobject/object_framework.h"

#include "platform/text.h"

#include <cstring>
#include <new>

namespace {

// Truth values as True or False, everything else as its text.
std::string Shown(const com::Variant& v) {
  if (v.vt == VT_BOOL) return v.boolVal ? "True" : "False";
  return plat::U16ToUtf8(v.Text());
}

}  // namespace

bool CObjectFramework::PostEvent(DISPID id, std::initializer_list<com::Variant> args) {
  if (!window_) return false;
  auto* record = new (std::nothrow) FireEventRecord(id, args);
  if (!record) return false;
  // A successful post hands the record to the message, and OnHiddenWndFireEventMsg deletes it.
  // After a failed post nobody else holds it, so it is deleted here.
  if (PostMessage(window_, kMsgFireEvent, 0, reinterpret_cast<LPARAM>(record))) return true;
  delete record;
  return false;
}

bool CObjectFramework::PostBreakMessage() { return window_ && PostMessage(window_, WM_USER, kBreakParam, 0); }

void CObjectFramework::OnHiddenWndFireEventMsg(FireEventRecord* record) {
  if (!record) return;
  // An id without a name in the tables is logged and not fired; the record is deleted either way.
  if (tables_.EventName(record->dispid)) FireEvent(record->dispid, record->args.data(), record->count);
  else log_.Print("@E Internal error: OnHiddenWndFireEventMsg, DispId=%d\n", static_cast<int>(record->dispid));
  delete record;
}

// S_FALSE means that no sink was called, either outside run mode or while events are frozen. A
// frozen event still reaches the log.
HRESULT CObjectFramework::FireEvent(DISPID id, const com::Variant* args, std::size_t count) {
  if (!runMode_) return S_FALSE;
  if (count > FireEventRecord::kMaxArgs) count = FireEventRecord::kMaxArgs;
  const char* name = tables_.EventName(id);
  if (!name) name = "";
  std::string shown;
  for (std::size_t i = 0; i < count; ++i) shown += (i ? identity_.eventSeparator : "") + Shown(args[i]);
  log_.PrintEnabled("@V %s(%s)\n", name, shown.c_str());
  if (freezeCount_ > 0) {
    log_.Print("WYX %s: Cannot fire %s, events frozen\n", identity_.objectName, name);
    return S_FALSE;
  }
  // The call takes the arguments last first; the sinks only read them.
  VARIANT reversed[FireEventRecord::kMaxArgs];
  // With three arguments, args[0] goes to slot 2 and args[2] to slot 0. The bytes are copied
  // without taking ownership, so the entries of reversed must not be cleared.
  for (std::size_t i = 0; i < count; ++i)
    std::memcpy(&reversed[count - 1 - i], static_cast<const VARIANT*>(&args[i]), sizeof(VARIANT));
  DISPPARAMS params{count ? reversed : nullptr, nullptr, static_cast<UINT>(count), 0};
  // Keeps the most recent failure: a later sink that succeeds does not reset it. An exception is
  // only logged, and the remaining sinks are still called.
  HRESULT last = S_OK;
  for (const com::ComPtr<IDispatch>& sink : events_.Sinks()) {
    try {
      HRESULT hr = sink->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                                nullptr);
      if (FAILED(hr)) {
        log_.Print("@E Fire_%s() failed, HRESULT=0x%lx\n", name, static_cast<unsigned long>(static_cast<ULONG>(hr)));
        last = hr;
      }
    } catch (const std::exception&) {
      log_.Print("@E Fire_%s() failed, exception thrown\n", name);
    }
  }
  return last;
}
