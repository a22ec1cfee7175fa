// Connection functions.
#include <cstdarg>

#include "functions.h"
#include "platform/text.h"
#include "reports.h"
#include "runtime_link.h"
#include "trace.h"
#include "values.h"

namespace dbp {

// Carries out the script calls that create, open, select, close and query connections, plus
// argument and message helpers that the recordset functions share. A call typically checks its
// arguments, reaches its task through TaskState, finds the current or a named connection, runs one
// operation on it and returns a code or value as text. The current connection is per-task state:
// creating, opening or selecting sets it, and statements and transactions work on whatever it is
// at that moment. Opening is the delicate path, because the lock may be gone when the open returns
// and a failure has to be undone.
int CurrentConn(Call& c, CPYMTask** task, CADOConn** out) {
  int rc = TaskState(c, task);
  return rc == kOk ? (*task)->GetCurrConn(out) : rc;
}
// When TaskState fails, its code is returned and out is not written, so callers start with a null
// pointer and test the code before using it.
int CurrentRs(Call& c, CPYMTask** task, CADORs** out) {
  int rc = TaskState(c, task);
  return rc == kOk ? (*task)->GetCurrRs(out) : rc;
}
int CurrentCmd(Call& c, CPYMTask** task, CADOCmd** out) {
  int rc = TaskState(c, task);
  return rc == kOk ? (*task)->GetCurrCmd(out) : rc;
}

// Formats the caller's text first and then logs it under the calling function's name; the returned
// code can go straight into Result.
int ArgCountError(const Call& c, const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::u16string m = FormatMessage(fmt, ap);
  va_end(ap);
  // The finished text goes through "%s" so that a percent sign in it is not read as a second
  // format.
  return ReportPlainError(kArgCount, plat::Utf8ToU16(c.function).c_str(), u"%s", m.c_str());
}

// True for an empty string as well as one of spaces and tabs, since neither has a character
// outside the set: "" and " \t" are blank, " a" is not. Other white space such as a newline counts
// as content.
bool Blank(const std::u16string& s) { return s.find_first_not_of(u" \t") == std::u16string::npos; }

int Label(const Call& c, int code, const char16_t* msg) {
  return ReportPlainError(code, plat::Utf8ToU16(c.function).c_str(), u"%s", msg);
}

namespace {

// Binds NewObject to the connection maps and to SetCurrConn, so a successful call leaves the new
// connection registered and current.
int NewConn(Call& c, CPYMTask* t, const std::u16string& name, bool isPublic, CADOConn** out) {
  return NewObject(c, t, name, isPublic, g_state.publicConns.get(), &CPYMTask::GetConnMap, &CPYMTask::SetCurrConn, out);
}

// Refuses a name already in use, then lets NewConn register the connection and make it current. A
// public name is checked against private connections first and public ones second, each with its
// own message.
std::u16string CreateConnection(Call& c, bool isPublic) {
  const std::u16string& name = c.args[0];
  if (Blank(name)) return Result(Label(c, kBlankName, u"The connection name was blank."));
  CPYMTask* t = nullptr;
  int rc = TaskState(c, &t);
  if (rc != kOk) return Result(rc);
  // Needed only as the output of Find below; the public branch cares whether the name exists, not
  // which object has it.
  CADO* found = nullptr;
  if (isPublic) {
    bool exists = false;
    if ((rc = g_state.tasks->PrvConnExists(name, &exists)) != kOk) return Result(rc);
    if (exists)
      return Result(Label(c, kNameUsed,
                          u"A connection could not be created with this name because private connection already exists "
                          u"that uses the name"));
    if (g_state.publicConns->Find(name, &found) == kOk)
      return Result(Label(c, kNameUsed,
                          u"A connection could not be created with this name because a public connection already "
                          u"exists that uses the name"));
  } else {
    CADOConn* conn = nullptr;
    if (FindConnByName(c.task, name, &conn) == kOk)
      return Result(Label(c, kNameUsed, u"A connection by that name already exists"));
  }
  CADOConn* conn = nullptr;
  return Result(NewConn(c, t, name, isPublic, &conn));
}

// Opens a connection by name, reusing one that exists and creating it otherwise. The connection
// becomes current before the open runs; if the open fails, the earlier current connection is put
// back and a connection created here is removed, while a reused one stays registered.
std::u16string OpenConn(Call& c, bool isPublic) {
  if (c.argc() < 3 || c.argc() > 7)
    return Result(ArgCountError(c, u"invalid number of arguments, expected between 3 and 7"));
  const std::u16string& name = c.args[0];
  CPYMTask* t = nullptr;
  int rc = TaskState(c, &t);
  if (rc != kOk) return Result(rc);
  CADOConn* conn = nullptr;
  if (isPublic) {
    bool exists = false;
    if ((rc = g_state.tasks->PrvConnExists(name, &exists)) != kOk) return Result(rc);
    if (exists)
      return Result(Label(c, kNameUsed,
                          u"A connection could not be opened with this name because private connection already exists "
                          u"that uses the name"));
    CADO* found = nullptr;
    // Find yields the base type, so the cast relies on the public connection map holding nothing
    // but connections. A failed lookup leaves conn null, which leads to creation below.
    if (g_state.publicConns->Find(name, &found) == kOk) conn = static_cast<CADOConn*>(found);
  } else {
    rc = FindConnByName(c.task, name, &conn);
    // Not found is no error here: conn is still null and the connection gets created. Other codes
    // end the call.
    if (rc != kOk && rc != kNotFound) return Result(rc);
  }
  // Has to be read before NewConn or SetCurrConn replaces the current connection, or a failed open
  // would have nothing to go back to.
  CADOConn* previous = t->CurrConn();
  // Holds the earlier connection through the open, so that its destroyed flag can still be read
  // afterwards.
  CADORef keepPrevious(previous);
  bool created = false;
  if (!conn) {
    TraceLine(u"Creating a new connection");
    // Checked only when a connection must be created; a name that was found needs no such test.
    if (Blank(name)) return Result(Label(c, kBlankName, u"The connection name was blank."));
    if ((rc = NewConn(c, t, name, isPublic, &conn)) != kOk) return Result(rc);
    created = true;
  } else if ((rc = t->SetCurrConn(conn)) != kOk) {
    return Result(rc);
  }
  // Keeps the object alive while Open runs and through the cleanup, even if it is taken out of its
  // map meanwhile.
  CADORef keep(conn);
  std::u16string none;
  bool woken = false;
  // Arguments 3 to 6 are optional. With just three arguments, Open receives two empty strings,
  // "-1" and a null pointer in their places.
  rc = conn->Open(name, isPublic, c.args[1], c.args[2], c.Arg(3) ? *c.Arg(3) : none, c.Arg(4) ? *c.Arg(4) : none,
                  c.Arg(5) ? *c.Arg(5) : u"-1", c.Arg(6), c.task, &woken);
  c.Woken(woken);
  if (rc == kOk) return Result(rc);
  // Open may return with the lock given up. The undo steps read and change the task and the map,
  // so the lock is taken again, but only if it is not already held.
  if (!PluginLock::Held()) PluginLock::Take();
  // A different current connection means this call no longer owns the task's state, so nothing is
  // restored or removed and the wake is switched off.
  if (t->CurrConn() != conn) {   // the task stopped while the open ran
    c.wake = false;
    return Result(rc);
  }
  // The reference keeps the object's memory, not its usability: a connection destroyed during the
  // open must not become current again, so the task is then left with none.
  t->SetOrClrCurrConn(previous && !previous->destroyed() ? previous : nullptr);
  if (created && !conn->destroyed()) {
    CADOMap* map = nullptr;
    // Unregistered before it is destroyed, so that a lookup by name cannot return a dead object.
    if (conn->GetOwningMap(&map) == kOk) map->DelByString(name);
    Destroy(conn);
  }
  return Result(rc);
}

// Reads one field of one error record of the current connection; which selects the field. Any
// failure gives "0", so for numeric fields the caller cannot tell a failure from a stored zero.
std::u16string ErrorField(Call& c, int which) {
  if (c.argc() >= 2) {
    ReportPlainError(kArgCount, plat::Utf8ToU16(c.function).c_str(), u"invalid number of arguments, expected 1");
    return u"0";
  }
  CPYMTask* t = nullptr;
  CADOConn* conn = nullptr;
  if (CurrentConn(c, &t, &conn) != kOk) return u"0";
  long i = ArgInt(c.args[0]);
  const auto& errors = conn->Errors();
  // The index counts from zero: with two errors, 0 and 1 are accepted, while -1 and 2 give "0".
  if (i < 0 || i >= static_cast<long>(errors.size())) return u"0";
  const dal::ErrorRecord& e = errors[static_cast<std::size_t>(i)];
  // The numbers must stay in step with the ABGetError functions near the end, which pass 0 to 5;
  // the default branch serves 5.
  switch (which) {
    case 0: return Decimal(e.number);
    case 1: return SetReturnValue(e.description);
    case 2: return SetReturnValue(e.source);
    case 3: return Decimal(e.helpContext);
    case 4: return SetReturnValue(e.sqlState);
    default: return Decimal(e.nativeError);
  }
}

}  // namespace

std::u16string Body_ABCreatePub(Call& c) { return CreateConnection(c, true); }
std::u16string Body_ABCreatePrv(Call& c) { return CreateConnection(c, false); }
std::u16string Body_ABOpPub(Call& c) { return OpenConn(c, true); }
std::u16string Body_ABOpPrv(Call& c) { return OpenConn(c, false); }

std::u16string Body_ABUse(Call& c) {
  CPYMTask* t = nullptr;
  int rc = TaskState(c, &t);
  if (rc != kOk) return Result(rc);
  // An empty name deselects the current connection. A name of one space is not empty, so it goes
  // on to the lookup.
  if (c.args[0].empty()) return Result(t->ClrCurrConn());
  CADOConn* conn = nullptr;
  rc = FindConnByName(c.task, c.args[0], &conn);
  if (rc == kNotFound)
    return Result(ReportPlainError(kNotFound, u"ABUse", u"Connection %s not found", c.args[0].c_str()));
  return Result(rc == kOk ? t->SetCurrConn(conn) : rc);
}

std::u16string Body_ABSetAsync(Call& c) {
  CPYMTask* t = nullptr;
  CADOConn* conn = nullptr;
  int rc = CurrentConn(c, &t, &conn);
  if (rc == kOk) conn->SetAsync(CADO::kAsyncAllowed);
  return Result(rc);
}

std::u16string Body_ABClrAsync(Call& c) {
  CPYMTask* t = nullptr;
  CADOConn* conn = nullptr;
  int rc = CurrentConn(c, &t, &conn);
  if (rc == kOk) conn->ClrAsync(CADO::kAsyncAllowed);
  return Result(rc);
}

// Closes the current connection in steps that can be taken back: deselect, ask whether it may
// close, unregister, destroy. A refusal or a failed removal makes it current again, and nothing is
// destroyed.
std::u16string Body_ABCls(Call& c) {
  CPYMTask* t = nullptr;
  CADOConn* conn = nullptr;
  int rc = CurrentConn(c, &t, &conn);
  if (rc != kOk) return Result(rc);
  CADOMap* map = nullptr;
  if ((rc = conn->GetOwningMap(&map)) != kOk) return Result(rc);
  // Copied up front, as the map entry is removed by name later on.
  std::u16string name = conn->name();
  // Without this reference, deselecting and unregistering could drop the last hold on an object
  // that is still used below.
  CADORef keep(conn);
  if ((rc = t->ClrCurrConn()) != kOk) return Result(rc);
  // Asked after deselecting, so the check sees the connection as no longer current for this task.
  rc = conn->CanBeClosed(c.task, false);
  if (rc == kOk) rc = map->DelByString(name);
  if (rc != kOk) {
    t->SetCurrConn(conn);
    return Result(rc);
  }
  Destroy(conn);
  return Result(kOk);
}

// Failure gives an empty string, which keeps it apart from "0" for a connection without tables.
std::u16string Body_ABNrTab(Call& c) {
  CPYMTask* t = nullptr;
  CADOConn* conn = nullptr;
  if (CurrentConn(c, &t, &conn) != kOk) return u"";
  int n = 0;
  return conn->GetNrTables(&n) == kOk ? Decimal(n) : u"";
}

std::u16string Body_ABTabNm(Call& c) {
  CPYMTask* t = nullptr;
  CADOConn* conn = nullptr;
  if (CurrentConn(c, &t, &conn) != kOk) return u"";
  std::u16string name;
  return conn->GetTableName(static_cast<int>(ArgInt(c.args[0])), name) == kOk ? SetReturnValue(name) : u"";
}

std::u16string Body_ABExec(Call& c) {
  if (c.argc() < 1) return Result(ArgCountError(c, u"invalid number of arguments, expected at least 1"));
  std::u16string text = c.Joined(0, 1);
  CPYMTask* t = nullptr;
  CADOConn* conn = nullptr;
  int rc = CurrentConn(c, &t, &conn);
  if (rc != kOk) return Result(rc);
  bool woken = false;
  rc = conn->ExecCmdNoRs(text, 8, c.task, &woken);
  c.Woken(woken);
  return Result(rc);
}

namespace {
// Shared path of the three transaction calls, which differ only in the member function passed in;
// a new one must have the same signature.
std::u16string Transaction(Call& c, int (CADOConn::*op)(int, bool*)) {
  CPYMTask* t = nullptr;
  CADOConn* conn = nullptr;
  int rc = CurrentConn(c, &t, &conn);
  if (rc != kOk) return Result(rc);
  bool woken = false;
  rc = (conn->*op)(c.task, &woken);
  c.Woken(woken);
  return Result(rc);
}
}  // namespace

std::u16string Body_ABTrans(Call& c) { return Transaction(c, &CADOConn::StartTrans); }
std::u16string Body_ABCommit(Call& c) { return Transaction(c, &CADOConn::Commit); }
std::u16string Body_ABRollback(Call& c) { return Transaction(c, &CADOConn::Rollback); }

// Works on a named connection, not the current one. Only wrong argument counts and unknown names
// return a code; other failures give an empty string.
std::u16string Body_ABGetProp(Call& c) {
  if (c.argc() < 2 || c.argc() > 3) return Result(ArgCountError(c, u"invalid number of arguments, expected between 2 and 3"));
  if (Blank(c.args[0]) || Blank(c.args[1])) return u"";
  CPYMTask* t = nullptr;
  if (TaskState(c, &t) != kOk) return u"";
  CADOConn* conn = nullptr;
  int rc = FindConnByName(c.task, c.args[0], &conn);
  if (rc == kNotFound)
    return Result(ReportPlainError(kNotFound, u"ABGetProp", u"Connection %s not found", c.args[0].c_str()));
  if (rc != kOk) return u"";
  std::u16string out;
  return conn->GetProperty(c.args[1], out, c.Arg(2)) == kOk ? SetReturnValue(out) : u"";
}

std::u16string Body_ABSetProp(Call& c) {
  if (c.argc() < 3 || c.argc() > 4) return Result(ArgCountError(c, u"invalid number of arguments, expected between 3 and 4"));
  // A blank name or property is answered here, before the task is looked up, and nothing is set.
  if (Blank(c.args[0]) || Blank(c.args[1])) return u"0";
  CPYMTask* t = nullptr;
  int rc = TaskState(c, &t);
  if (rc != kOk) return Result(rc);
  CADOConn* conn = nullptr;
  rc = FindConnByName(c.task, c.args[0], &conn);
  if (rc == kNotFound)
    return Result(ReportPlainError(kNotFound, u"ABSetProp", u"Connection %s not found", c.args[0].c_str()));
  if (rc != kOk) return Result(rc);
  return Result(conn->SetProperty(c.args[1], c.args[2], c.Arg(3)));
}

std::u16string Body_ABDmp(Call& c) {
  CPYMTask* t = nullptr;
  CADOConn* conn = nullptr;
  int rc = CurrentConn(c, &t, &conn);
  return Result(rc == kOk ? conn->FullDump(c.task) : rc);
}

// Returns "0" both when there are no errors and when there is no current connection to ask.
std::u16string Body_ABGetErrorCount(Call& c) {
  CPYMTask* t = nullptr;
  CADOConn* conn = nullptr;
  if (CurrentConn(c, &t, &conn) != kOk) return u"0";
  return Decimal(static_cast<long long>(conn->Errors().size()));
}

std::u16string Body_ABGetErrorNumber(Call& c) { return ErrorField(c, 0); }
std::u16string Body_ABGetErrorDescription(Call& c) { return ErrorField(c, 1); }
std::u16string Body_ABGetErrorSource(Call& c) { return ErrorField(c, 2); }
std::u16string Body_ABGetErrorHelpContext(Call& c) { return ErrorField(c, 3); }
std::u16string Body_ABGetErrorSQLState(Call& c) { return ErrorField(c, 4); }
std::u16string Body_ABGetErrorNativeError(Call& c) { return ErrorField(c, 5); }

}  // namespace dbp
