// Command functions and the global functions.
#include "functions.h"
#include "platform/text.h"
#include "reports.h"
#include "runtime_link.h"
#include "trace.h"
#include "values.h"

namespace dbp {

namespace {

// Runs op on the task's current command and turns its code into the result text; without a current
// command op is not called. op also gets a flag to pass down to calls that may wake the task
// early, and its final value goes to c.Woken.
template <class Op>
std::u16string OnCommand(Call& c, Op op) {
  CPYMTask* t = nullptr;
  CADOCmd* cmd = nullptr;
  int rc = CurrentCmd(c, &t, &cmd);
  if (rc != kOk) return Result(rc);
  // op may close the command, as in ACCls, so a reference keeps the object alive until op has
  // returned.
  CADORef keep(cmd);
  bool woken = false;
  rc = op(cmd, &woken);
  c.Woken(woken);
  return Result(rc);
}

// A blank name is refused before the task is looked up. TaskState is called for its check only;
// New gets the task number, not t.
std::u16string CreateCmd(Call& c, bool isPublic) {
  if (Blank(c.args[0])) return Result(ReportPlainError(kBlankName, plat::Utf8ToU16(c.function).c_str(), u"The command name was blank."));
  CPYMTask* t = nullptr;
  int rc = TaskState(c, &t);
  if (rc != kOk) return Result(rc);
  return Result(CADOCmd::New(c.args[0], isPublic, c.task));
}

// Opens the named recordset through OpenCmd and makes it the task's current one. A closed
// recordset of that name is reused as it is, so isPublic matters only when a new one is created.
// If opening fails, the earlier current recordset is put back and one created here is removed.
std::u16string OpenFromCommand(Call& c, bool isPublic) {
  if (c.argc() < 1 || c.argc() > 4) return Result(ArgCountError(c, u"invalid number of arguments, expected between 1 and 4"));
  CPYMTask* t = nullptr;
  int rc = TaskState(c, &t);
  if (rc != kOk) return Result(rc);
  const std::u16string& name = c.args[0];
  CADORs* rs = nullptr;
  bool created = false;
  if (FindRsByName(c.task, name, &rs) == kOk) {
    long state = 0;
    // A recordset with no wrapper, or whose state cannot be read, counts as not open and is
    // reused.
    if (rs->Wrapper() && SUCCEEDED(rs->Wrapper()->GetInterface()->get_State(&state)) && state != dal::adStateClosed)
      return Result(ReportPlainError(kNameUsed, plat::Utf8ToU16(c.function).c_str(), u"%s",
                                     rs->isPublic() ? u"A recordset could not be opened with this name because a "
                                                      u"public recordset already exists that uses the name"
                                                    : u"A recordset could not be opened with this name because a "
                                                      u"private recordset already exists that uses the name"));
  } else {
    rs = new CADORs;
    rc = rs->Init(name, isPublic, c.task);
    CADOMap* map = isPublic ? g_state.publicRs.get() : t->GetRsMap();
    if (rc == kOk) rc = map->Add(rs);
    // Covers a failure of Init as well as of Add, so no half-made recordset stays registered.
    if (rc != kOk) {
      map->DelByString(name);
      Destroy(rs);
      return Result(rc);
    }
    created = true;
  }
  CADORs* previous = t->CurrRs();
  // OpenCmd may return with the lock released, so other calls can have run meanwhile. Both
  // references keep the objects valid for the destroyed() tests below.
  CADORef keepPrevious(previous);
  CADORef keep(rs);
  if ((rc = t->SetCurrRs(rs)) != kOk) return Result(rc);
  bool woken = false;
  rc = rs->OpenCmd(c.Arg(1), c.Arg(2), c.Arg(3), c.task, &woken);
  c.Woken(woken);
  if (rc == kOk) return Result(rc);
  // The steps below change the task and the maps, so they need the lock whichever way OpenCmd
  // failed.
  if (!PluginLock::Held()) PluginLock::Take();
  // The previous recordset may have been destroyed during the open; null is passed then, so the
  // task does not get a dead one back.
  t->SetOrClrCurrRs(previous && !previous->destroyed() ? previous : nullptr);
  // created protects a reused recordset, which stays in its map after a failed open.
  if (created && !rs->destroyed()) {
    CADOMap* map = nullptr;
    if (rs->GetOwningMap(&map) == kOk) map->DelByString(name);
    Destroy(rs);
  }
  return Result(rc);
}

}  // namespace

std::u16string Body_ACCreatePub(Call& c) { return CreateCmd(c, true); }
std::u16string Body_ACCreatePrv(Call& c) { return CreateCmd(c, false); }

std::u16string Body_ACUse(Call& c) {
  CPYMTask* t = nullptr;
  int rc = TaskState(c, &t);
  if (rc != kOk) return Result(rc);
  // An empty name deselects the current command instead of looking one up.
  if (c.args[0].empty()) return Result(t->ClrCurrCmd());
  CADOCmd* cmd = nullptr;
  rc = FindCmdByName(c.task, c.args[0], &cmd);
  if (rc == kNotFound) return Result(ReportPlainError(kNotFound, u"ACUse", u"Command %s not found", c.args[0].c_str()));
  return Result(rc == kOk ? t->SetCurrCmd(cmd) : rc);
}

std::u16string Body_ACCls(Call& c) {
  return OnCommand(c, [&](CADOCmd* cmd, bool*) { return CloseCommand(cmd, c.task); });
}

std::u16string Body_ACDmp(Call& c) {
  return OnCommand(c, [](CADOCmd* cmd, bool*) { return cmd->FullDump(); });
}

std::u16string Body_ABSetCmd(Call& c) {
  // args[1] is read on its own below, so shorter calls have to be refused first.
  if (c.argc() < 2) return Result(ArgCountError(c, u"invalid number of arguments, expected at least 2"));
  std::u16string text = c.Joined(0, 2);
  return OnCommand(c, [&](CADOCmd* cmd, bool*) { return cmd->SetCommand(text, c.args[1]); });
}

// Another name for ABSetCmd: the call is traced under that name, and c.function is changed so that
// later uses of it see the same.
std::u16string Body_ACSetCmd(Call& c) {
  TraceCall("ABSetCmd", c.args);
  c.function = "ABSetCmd";
  return Body_ABSetCmd(c);
}

std::u16string Body_ABPrepared(Call& c) {
  return OnCommand(c, [&](CADOCmd* cmd, bool*) { return cmd->SetPrepared(c.args[0]); });
}

// Passes at most eight pointers on, with position 4 replaced by the text from Joined(4, 8): ten
// arguments give eight pointers, three give three and leave that text unused. The pointers refer
// to value and to c.args, so AppendParameter gets them for the length of this call only.
std::u16string Body_ABAddParm(Call& c) {
  if (c.argc() < 2)
    return Result(ArgCountError(c, u"invalid number of arguments.  Got %d, expected 2 or more", static_cast<int>(c.argc())));
  std::u16string value = c.Joined(4, 8);
  std::vector<const std::u16string*> args;
  for (std::size_t i = 0; i < std::min<std::size_t>(c.argc(), 8); ++i) args.push_back(&c.args[i]);
  if (args.size() > 4) args[4] = &value;
  return OnCommand(c, [&](CADOCmd* cmd, bool*) { return cmd->AppendParameter(args); });
}

std::u16string Body_ABRefresh(Call& c) {
  return OnCommand(c, [&](CADOCmd* cmd, bool*) { return cmd->RefreshParameters(c.task); });
}

// Returns a number and not a code, so it does not go through OnCommand. A failed count gives an
// empty string, which a script can tell from a real count of 0.
std::u16string Body_ABNrParms(Call& c) {
  int n = 0;
  CPYMTask* t = nullptr;
  CADOCmd* cmd = nullptr;
  int rc = CurrentCmd(c, &t, &cmd);
  if (rc != kOk) return Result(rc);
  CADORef keep(cmd);
  return cmd->GetParameterCount(&n) == kOk ? Decimal(n) : u"";
}

std::u16string Body_ABDelParm(Call& c) {
  return OnCommand(c, [&](CADOCmd* cmd, bool*) { return cmd->DeleteParameter(static_cast<int>(ArgInt(c.args[0]))); });
}

std::u16string Body_ABGetParm(Call& c) {
  std::u16string out;
  std::u16string r = OnCommand(c, [&](CADOCmd* cmd, bool*) { return cmd->GetParameterProperty(c.args[0], c.args[1], out); });
  // "0" is the text of kOk, and only then does out hold the property. Any other code becomes an
  // empty string.
  return r == u"0" ? SetReturnValue(out) : u"";
}

std::u16string Body_ABSetParm(Call& c) {
  CPYMTask* t = nullptr;
  CADOCmd* cmd = nullptr;
  // Having no current command gives an empty string here, while a failed SetParameterProperty
  // returns its code.
  if (CurrentCmd(c, &t, &cmd) != kOk) return u"";
  CADORef keep(cmd);
  return Result(cmd->SetParameterProperty(c.args[0], c.args[1], &c.args[2]));
}

std::u16string Body_ABExecCmd(Call& c) {
  return OnCommand(c, [&](CADOCmd* cmd, bool* w) { return cmd->ExecuteCommand(-1, c.task, w); });
}

std::u16string Body_ACExec(Call& c) {
  if (c.argc() > 1) return Result(ArgCountError(c, u"invalid number of arguments, expected between 0 and 1"));
  // Without an argument the options are -1, the same value ABExecCmd passes.
  int options = c.Arg(0) ? static_cast<int>(ArgInt(c.args[0])) : -1;
  return OnCommand(c, [&](CADOCmd* cmd, bool* w) { return cmd->ExecuteCommand(options, c.task, w); });
}

std::u16string Body_ASPubCmd(Call& c) { return OpenFromCommand(c, true); }
std::u16string Body_ASPrvCmd(Call& c) { return OpenFromCommand(c, false); }

std::u16string Body_ACSetProp(Call& c) {
  if (c.argc() < 3 || c.argc() > 4) return Result(ArgCountError(c, u"invalid number of arguments, expected between 3 and 4"));
  // The command is found by name, not taken from the task's current one. A blank command or
  // property name returns "0" with nothing changed.
  if (Blank(c.args[0]) || Blank(c.args[1])) return u"0";
  CPYMTask* t = nullptr;
  int rc = TaskState(c, &t);
  if (rc != kOk) return Result(rc);
  CADOCmd* cmd = nullptr;
  rc = FindCmdByName(c.task, c.args[0], &cmd);
  if (rc == kNotFound) return Result(ReportPlainError(kNotFound, u"ACSetProp", u"Command %s not found", c.args[0].c_str()));
  if (rc != kOk) return Result(rc);
  CADORef keep(cmd);
  return Result(cmd->SetProperty(c.args[1], c.args[2], c.Arg(3), c.task));
}

// Only a wrong argument count and an unknown command come back as a code; blank names, a failed
// task lookup and a failed read all give an empty string.
std::u16string Body_ACGetProp(Call& c) {
  if (c.argc() < 2 || c.argc() > 3) return Result(ArgCountError(c, u"invalid number of arguments, expected between 2 and 3"));
  if (Blank(c.args[0]) || Blank(c.args[1])) return u"";
  CPYMTask* t = nullptr;
  if (TaskState(c, &t) != kOk) return u"";
  CADOCmd* cmd = nullptr;
  int rc = FindCmdByName(c.task, c.args[0], &cmd);
  if (rc == kNotFound) return Result(ReportPlainError(kNotFound, u"ACGetProp", u"Command %s not found", c.args[0].c_str()));
  if (rc != kOk) return u"";
  CADORef keep(cmd);
  std::u16string out;
  return cmd->GetProperty(c.args[1], out, c.Arg(2), c.task) == kOk ? SetReturnValue(out) : u"";
}

// Global functions ----------------------------------------------------

std::u16string Body_ASetDate(Call& c) {
  // There is no TaskState call here, so the lock is taken directly before shared state is changed.
  PluginLock::Take();
  g_state.dateStyle = ArgInt(c.args[0]) != 0;
  return u"0";
}

std::u16string Body_ANullStr(Call& c) {
  PluginLock::Take();
  // SetNullStr is static: the text is set for the class, not for one recordset or task.
  return Result(CADORs::SetNullStr(c.args[0]));
}

std::u16string Body_ATrace(Call& c) {
  PluginLock::Take();
  // Only an empty argument or exactly "0" turns tracing off; "1", "00" and "off" all turn it on.
  g_trace = !(c.args[0].empty() || c.args[0] == u"0");
  return u"0";
}

std::u16string Body_ADmpAll(Call& c) {
  PluginLock::Take();
  (void)c;
  g_state.tasks->DumpAll();
  g_state.publicConns->Dump();
  g_state.publicRs->Dump();
  g_state.publicCmds->Dump();
  return u"0";
}

// Works in two passes, so that a refusal by one of the six maps returns before anything is closed:
// first each map is asked, then each is closed. The task's current connection, recordset and
// command are cleared beforehand and stay cleared after a refusal.
std::u16string Body_AClsAll(Call& c) {
  CPYMTask* t = nullptr;
  int rc = TaskState(c, &t);
  if (rc != kOk) return Result(rc);
  t->ClrCurrConn();
  t->ClrCurrRs();
  t->ClrCurrCmd();
  CADOMap* checks[] = {g_state.publicRs.get(), g_state.publicCmds.get(), g_state.publicConns.get(),
                       t->GetConnMap(),        t->GetRsMap(),           t->GetCmdMap()};
  for (CADOMap* m : checks)
    if ((rc = m->CanWeCloseAllOurs(c.task)) != kOk) return Result(rc);
  // Recordsets go first, then commands, then connections, since the first two may still depend on
  // a connection.
  CADOMap* closes[] = {g_state.publicRs.get(), t->GetRsMap(),           g_state.publicCmds.get(),
                       t->GetCmdMap(),         g_state.publicConns.get(), t->GetConnMap()};
  for (CADOMap* m : closes) m->CloseAllOurs(c.task);
  return u"0";
}

}  // namespace dbp
