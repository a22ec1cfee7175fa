// CPymDev: busy and asynchronous flags, pending results and the parameter
// calls of the family's Get and Set builtins.
#include <cstdio>
#include <cstring>

#include "engine/builtins.h"
#include "engine/task.h"
#include "telephony/pymdev.h"
#include "telephony/pymtask.h"
#include "telephony/rm_builtin.h"
#include "velim/dev.h"
#include "velim/ovglobal.h"

// Tracks whether the element's device is running a command and keeps the result until a builtin
// can return it. Each Get or Set call notes its kind in m_nGetSetType, and GetSetCallBack later
// turns the stored value into the builtin's return value. In asynchronous mode m_bAsyncCall marks
// a call whose result is still to be collected, and WaitAsync either delivers it at once or
// suspends the owner.
bool CPymDev::NeedDev(const char* message) const {
  if (m_pDev) return true;
  log_errorf("%s", message);
  return false;
}

// An asynchronous call blocks the element even after its command has finished and m_bBusy is
// false, until WaitAsync collects the result.
bool CPymDev::CheckIdle() {
  const char* type = res_type_name(GetResType());
  if (m_bAsyncCall)
    return log_errorf("%s:%d is in an asynchronous call. A %sWait() function is expected.", type,
                      GetResIndex(), type), false;
  if (m_bBusy) return log_errorf("%s:%d is already executing a function.", type, GetResIndex()), false;
  return true;
}

bool CPymDev::SetBusy() {
  if (!NeedDev("You must assign a resource before setting it as busy.")) return false;
  if (m_bBusy)
    return log_errorf("%s:%d is already executing a command.", res_type_name(GetResType()),
                      GetResIndex()), false;
  m_bBusy = true;
  return true;
}

bool CPymDev::ClearBusyFlag() {
  if (!NeedDev("You must assign a resource before clearing it as busy.")) return false;
  m_bBusy = false;
  return true;
}

// The busy flag drops even when false is returned; false means only that no task was resumed.
bool CPymDev::ClearBusy(int task, const char16_t* result) {
  m_bBusy = false;
  TaskContext* t = task_by_number(task);
  // Only a suspended task is resumed: a task that runs already (a hang-up
  // sent it on) must not receive a second result.
  if (!t || (t->state != TaskState::Wait && t->state != TaskState::Sleep)) return false;
  // A sleeper must leave its list and lose its wake callback before it resumes, or the sleep could
  // still act on a task already running.
  if (t->state == TaskState::Sleep) {
    list_unlink(t);
    t->wakeCallback = nullptr;
  }
  ResumeTask(t, result);
  return true;
}

bool CPymDev::EnableAsync() {
  if (!NeedDev("You must assign a resource before enabling it for asynchronous mode.") || !CheckIdle())
    return false;
  m_bAsync = true;
  return true;
}

bool CPymDev::DisableAsync() {
  if (!NeedDev("You must assign a resource before disabling it for asynchronous mode.") || !CheckIdle())
    return false;
  m_bAsync = false;
  return true;
}

bool CPymDev::WaitAsync() {
  if (!NeedDev("You must assign a resource before waiting for asynchronous mode.")) return false;
  if (!m_bAsync) return log_errorf("Asynchronous mode must be set before calling WaitAsync()"), false;
  if (!m_bAsyncCall) return log_errorf("No asynchronous call has been made. WaitAsync() has failed."), false;
  // The command finished before the wait began: its stored result is returned now and the task is
  // not suspended.
  if (!m_bBusy) {
    m_bAsyncCall = false;
    GetSetCallBack(true);
    return true;
  }
  CPymTask* rec = nullptr;
  if (!get_pym_task(m_nOwner, &rec)) return false;
  // Set before the suspension and taken back if that fails. m_bAsyncCall stays set in that case,
  // so the wait can be tried again.
  m_bAsyncWait = true;
  if (!rec->suspend_on_dev(GetResType(), -1, true, false)) {
    m_bAsyncWait = false;
    return false;
  }
  m_bAsyncCall = false;
  return true;
}

// Busy is cleared first because CheckIdle refuses a busy element. A call not yet collected still
// ends the reset early, with the asynchronous flags kept.
void CPymDev::ResetModes() {
  m_bBusy = false;
  m_bCallAnalysis = true;
  if (!CheckIdle()) return;
  m_bAsync = m_bAsyncWait = m_bAsyncCall = false;
}

void CPymDev::SetBoolResult(bool value) {
  m_nGetSetType = GetSetType_Bool;
  m_bResult = value;
}

void CPymDev::SetIntResult(int value) {
  m_nGetSetType = GetSetType_Int;
  m_nResult = value;
}

// Text longer than kPymResultSize - 1 is cut to fit the area.
void CPymDev::SetStrResult(const char* text) {
  m_nGetSetType = GetSetType_Str;
  std::snprintf(ResultArea(), kPymResultSize, "%s", text);
}

// A failed Bool get returns -1, which keeps it apart from a true or false answer; a failed Int get
// also returns -1, the same as a stored value of -1. After Clear the kind is None, which ends in
// the warning and an empty result.
void CPymDev::GetSetCallBack(bool ok) {
  switch (m_nGetSetType) {
    case GetSetType_Set:
    case GetSetType_Bin:
      return bi_ret_bool(ok);
    case GetSetType_Str:
      return ok ? bi_ret_ansi(StrResult()) : bi_ret_empty();
    case GetSetType_Bool:
      return ok ? bi_ret_bool(m_bResult) : bi_ret_int(-1);
    case GetSetType_Int:
      return ok ? bi_ret_int(m_nResult) : bi_ret_int(-1);
    default:
      rm_warningf("GetSetCallBack: GetSetType(%d) is invalid on %s:%d.", m_nGetSetType,
                       res_type_name(GetResType()), GetResIndex());
      return bi_ret_empty();
  }
}

// The device writes into m_nResult, not the caller's variable, so a get that completes later has a
// place that outlives this call. While *pending is true, *value is not yet the answer. Needs a
// bound device.
bool CPymDev::GetInt(REGID id, const int* indexes, int count, int* value, bool* pending) {
  m_nGetSetType = GetSetType_Int;
  if (!m_pDev->GetInt(id, indexes, count, &m_nResult, pending)) return false;
  *value = m_nResult;
  return true;
}

bool CPymDev::GetBool(REGID id, const int* indexes, int count, bool* value, bool* pending) {
  m_nGetSetType = GetSetType_Bool;
  if (!m_pDev->GetBool(id, indexes, count, &m_bResult, pending)) return false;
  *value = m_bResult;
  return true;
}

// The area is emptied first, so an earlier text cannot pass for this answer. With *pending true
// nothing is copied to 'out', and the text is later taken from the area by GetSetCallBack.
bool CPymDev::GetStr(REGID id, const int* indexes, int count, char* out, int size, bool* pending) {
  m_nGetSetType = GetSetType_Str;
  int length = 0;
  char* area = ResultArea();
  area[0] = '\0';
  if (!m_pDev->GetStr(id, indexes, count, area, kPymResultSize, &length, pending))
    return false;
  int needed = 0;
  return *pending || OvCopyString(area, out, size, &needed);
}

// The bytes go straight to the caller's buffer and are not kept in the element, so GetSetCallBack
// can report only success or failure for this kind.
bool CPymDev::GetBin(REGID id, const int* indexes, int count, void* buffer, int size, int* length,
                     bool* pending) {
  m_nGetSetType = GetSetType_Bin;
  return m_pDev->GetBin(id, indexes, count, buffer, size, length, pending);
}

// The Set calls share one kind whatever the value's type, since their builtins return only whether
// the call succeeded.
bool CPymDev::SetInt(REGID id, const int* indexes, int count, int value, bool* pending) {
  m_nGetSetType = GetSetType_Set;
  return m_pDev->SetInt(id, indexes, count, value, pending);
}

bool CPymDev::SetBool(REGID id, const int* indexes, int count, bool value, bool* pending) {
  m_nGetSetType = GetSetType_Set;
  return m_pDev->SetBool(id, indexes, count, value, pending);
}

bool CPymDev::SetStr(REGID id, const int* indexes, int count, const char* value, bool* pending) {
  m_nGetSetType = GetSetType_Set;
  return m_pDev->SetStr(id, indexes, count, value, pending);
}

bool CPymDev::SetBin(REGID id, const int* indexes, int count, const void* data, int length,
                     bool* pending) {
  m_nGetSetType = GetSetType_Set;
  return m_pDev->SetBin(id, indexes, count, data, length, pending);
}
