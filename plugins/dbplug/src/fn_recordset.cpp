// Recordset functions: creating, opening, selecting, moving, finding,
// filters, properties and dumps.
#include <functional>

#include "functions.h"
#include "platform/text.h"
#include "reports.h"
#include "runtime_link.h"
#include "trace.h"
#include "values.h"

namespace dbp {

namespace {

// Carries out the script calls that create, open, copy, select, close, move through, search,
// filter and describe recordsets. Two routes lead to the current recordset: OnCurrent and
// CurrentRs start under the lock, while Synchronous takes a reference under the lock, gives the
// lock up and then runs the operation. Opening needs a current connection and makes the recordset
// current first, so that OpenAsCurrent can tell afterwards whether the task still has it and can
// undo a failure. Results are text: a code, a value, or often an empty string where a value could
// not be read.
int NewRs(Call& c, CPYMTask* t, const std::u16string& name, bool isPublic, CADORs** out) {
  return NewObject(c, t, name, isPublic, g_state.publicRs.get(), &CPYMTask::GetRsMap, &CPYMTask::SetCurrRs, out);
}

// Same order as for connections: blank name, task, name conflicts, then creation. The public case
// looks for a private recordset of that name before a public one, and NewRs makes the new
// recordset current.
std::u16string CreateRecordset(Call& c, bool isPublic) {
  const std::u16string& name = c.args[0];
  if (Blank(name)) return Result(Label(c, kBlankName, u"The recordset name was blank."));
  CPYMTask* t = nullptr;
  int rc = TaskState(c, &t);
  if (rc != kOk) return Result(rc);
  CADO* found = nullptr;
  if (isPublic) {
    bool exists = false;
    if ((rc = g_state.tasks->PrvRsExists(name, &exists)) != kOk) return Result(rc);
    if (exists)
      return Result(Label(c, kNameUsed,
                          u"A recordset could not be created with this name because private recordset already exists "
                          u"that uses the name"));
    if (g_state.publicRs->Find(name, &found) == kOk)
      return Result(Label(c, kNameUsed,
                          u"A recordset could not be created with this name because a public recordset already exists "
                          u"that uses the name"));
  } else {
    CADORs* rs = nullptr;
    if (FindRsByName(c.task, name, &rs) == kOk) return Result(Label(c, kNameUsed, u"A recordset already exists with that name"));
  }
  CADORs* rs = nullptr;
  return Result(NewRs(c, t, name, isPublic, &rs));
}

// Makes rs current, runs the open; a failure restores the previous current
// recordset and removes one this call created.
std::u16string OpenAsCurrent(Call& c, CPYMTask* t, CADORs* rs, bool created, CADORs* previous,
                             const std::function<int(bool*)>& open) {
  // The open may give up the lock, so both recordsets are held by reference until the cleanup has
  // finished with them.
  CADORef keep(rs);
  CADORef keepPrevious(previous);
  bool woken = false;
  int rc = open(&woken);
  c.Woken(woken);
  // Success returns at once, without taking the lock back; only the undo steps below need it.
  if (rc == kOk) return Result(rc);
  // The open can come back with or without the lock. Taking it only when it is not held avoids a
  // second take.
  if (!PluginLock::Held()) PluginLock::Take();
  // If another recordset, or none, is current now, the task moved on during the open. Restoring or
  // destroying anything would then disturb newer state, so only the code is returned and the wake
  // is switched off.
  if (t->CurrRs() != rs) {
    c.wake = false;
    return Result(rc);
  }
  // A previous recordset that was destroyed during the open is not brought back; the task then has
  // no current recordset.
  t->SetOrClrCurrRs(previous && !previous->destroyed() ? previous : nullptr);
  // A recordset that existed before this call stays registered after a failed open. One created
  // here is removed, unless it has already been destroyed.
  if (created && !rs->destroyed()) {
    CADOMap* map = nullptr;
    // The entry goes first, so that its name no longer leads to the object being destroyed.
    if (rs->GetOwningMap(&map) == kOk) map->DelByString(rs->name());
    Destroy(rs);
  }
  return Result(rc);
}

// Finds or creates the recordset, makes it current and leaves the open and its undoing to
// OpenAsCurrent.
std::u16string OpenRs(Call& c, bool isPublic) {
  if (c.argc() < 4 || c.argc() > 6)
    return Result(ArgCountError(c, u"invalid number of arguments.  Got %d, expected between 3 and 5", static_cast<int>(c.argc())));
  const std::u16string& name = c.args[0];
  CPYMTask* t = nullptr;
  int rc = TaskState(c, &t);
  if (rc != kOk) return Result(rc);
  CADORs* rs = nullptr;
  if (isPublic) {
    bool exists = false;
    if ((rc = g_state.tasks->PrvRsExists(name, &exists)) != kOk) return Result(rc);
    if (exists)
      return Result(Label(c, kNameUsed,
                          u"A recordset could not be opened with this name because private recordset already exists "
                          u"that uses the name"));
    CADO* found = nullptr;
    // The cast relies on the public recordset map holding only recordsets. If the name is absent,
    // rs stays null and is created below.
    if (g_state.publicRs->Find(name, &found) == kOk) rs = static_cast<CADORs*>(found);
  } else {
    rc = FindRsByName(c.task, name, &rs);
    // An unknown name is the normal way to ask for a new recordset, so only other codes stop the
    // call.
    if (rc != kOk && rc != kNotFound) return Result(rc);
  }
  CADOConn* conn = nullptr;
  // Done before anything is created or selected: without a current connection the call ends here
  // and leaves the task's recordsets as they were.
  if ((rc = t->GetCurrConn(&conn)) != kOk) return Result(rc);
  // Read before NewRs or SetCurrRs changes it, as this is what a failed open returns to.
  CADORs* previous = t->CurrRs();
  bool created = false;
  if (!rs) {
    if (Blank(name)) return Result(Label(c, kBlankName, u"The recordset name was blank."));
    if ((rc = NewRs(c, t, name, isPublic, &rs)) != kOk) return Result(rc);
    created = true;
  } else if ((rc = t->SetCurrRs(rs)) != kOk) {
    return Result(rc);
  }
  // The lambda refers to locals of this function, which works because OpenAsCurrent runs it before
  // returning and does not store it.
  return OpenAsCurrent(c, t, rs, created, previous, [&](bool* woken) {
    // Arguments 4 and 5 are optional and arrive as null pointers when left out; the first four are
    // guaranteed by the count check.
    return rs->Open(conn, isPublic, name, c.args[1], c.args[2], c.args[3], c.Arg(4), c.Arg(5), c.task, woken);
  });
}

// Accepts extra arguments by building a second call that OpenRs can take, with the text in slot 1
// replaced by the joined one.
std::u16string OpenJoined(Call& c, bool isPublic) {
  if (c.argc() < 6)
    return Result(ArgCountError(c, isPublic ? u"invalid number of arguments.  Got %d, expected between at least 6"
                                            : u"invalid number of arguments.  Got %d, expected at least 6",
                                static_cast<int>(c.argc())));
  Call inner{isPublic ? "ASPub" : "ASPrv", c.task, {}, true};
  // Cuts the list to six, the most OpenRs accepts. From eight arguments, slots 0 and 2 to 5 are
  // passed on unchanged, and the last two no longer stand as arguments of their own.
  inner.args.assign(c.args.begin(), c.args.begin() + 6);
  // Joined from the original call, since the inner one has already lost the arguments after the
  // sixth.
  inner.args[1] = c.Joined(1, 6);
  TraceCall(inner.function, inner.args);
  std::u16string r = OpenRs(inner, isPublic);
  // OpenRs can switch the wake off, but it does so on the inner call; without this copy the outer
  // call would miss it.
  c.wake = inner.wake;
  return r;
}

// Clones the current recordset under a new name and makes the clone current. The source is looked
// up before the new object is allocated, so a missing source leaves nothing to clean up.
std::u16string Copy(Call& c, bool isPublic) {
  CPYMTask* t = nullptr;
  CADORs* source = nullptr;
  int rc = TaskState(c, &t);
  if (rc != kOk) return Result(rc);
  CADORs* existing = nullptr;
  if (FindRsByName(c.task, c.args[0], &existing) == kOk)
    return Result(Label(c, kNameUsed, u"A recordset already exists with that name"));
  if ((rc = t->GetCurrRs(&source)) != kOk) return Result(rc);
  auto* rs = new CADORs;
  CADOMap* map = isPublic ? g_state.publicRs.get() : t->GetRsMap();
  CADORef keep(rs);
  // Keeps the source alive during Clone, which may return with the lock given up.
  CADORef keepSource(source);
  rc = rs->Clone(isPublic, c.args[0], c.args[1], source, c.task);
  // The map and the task are changed next, on success and on failure alike, so the lock must be
  // held from here on.
  if (!PluginLock::Held()) PluginLock::Take();
  // Registered only after Clone has succeeded, so a half-filled copy cannot be found by name.
  if (rc == kOk) rc = map->Add(rs);
  if (rc == kOk) rc = t->SetCurrRs(rs);
  if (rc != kOk) {
    map->DelByString(c.args[0]);
    Destroy(rs);
  }
  return Result(rc);
}

// Synchronous calls: the current recordset is taken under the lock, the call
// runs without it.
template <class Op>
std::u16string Synchronous(Call& c, Op op) {
  CADORs* rs = nullptr;
  CPYMTask* t = nullptr;
  // The lock covers just the lookup and the reference count, so a slow operation does not hold up
  // other users of the lock.
  PluginLock::TakePlain();
  int rc = g_state.tasks->GetPYMTask(c.task, &t);
  if (rc == kOk) rc = t->GetCurrRs(&rs);
  // Counted before the lock is released; otherwise the recordset could be freed between the lookup
  // and the operation.
  if (rs) rs->AddRef();
  PluginLock::Release();
  // The operation still runs, with a null recordset and the code, because the callers answer a
  // failure differently: some return the code, others an empty string.
  if (rc != kOk) return op(nullptr, rc);
  std::u16string r = op(rs, kOk);
  rs->Release();
  return r;
}

// Gives three answers, so that a failed query does not pass for false: an empty string, "T" or
// "F".
std::u16string Truth(int rc, bool v) { return rc != kOk ? u"" : v ? u"T" : u"F"; }

}  // namespace

std::u16string Body_ASCreatePub(Call& c) { return CreateRecordset(c, true); }
std::u16string Body_ASCreatePrv(Call& c) { return CreateRecordset(c, false); }
std::u16string Body_ASPub(Call& c) { return OpenRs(c, true); }
std::u16string Body_ASPrv(Call& c) { return OpenRs(c, false); }
std::u16string Body_ASOpPub(Call& c) { return OpenJoined(c, true); }
std::u16string Body_ASOpPrv(Call& c) { return OpenJoined(c, false); }
std::u16string Body_ASPubCpy(Call& c) { return Copy(c, true); }
std::u16string Body_ASPrvCpy(Call& c) { return Copy(c, false); }

std::u16string Body_ASUse(Call& c) {
  CPYMTask* t = nullptr;
  int rc = TaskState(c, &t);
  if (rc != kOk) return Result(rc);
  // An empty name leaves the task without a current recordset; other names must exist.
  if (c.args[0].empty()) return Result(t->ClrCurrRs());
  CADORs* rs = nullptr;
  rc = FindRsByName(c.task, c.args[0], &rs);
  if (rc == kNotFound) return Result(ReportPlainError(kNotFound, u"ASUse", u"Recordset %s not found", c.args[0].c_str()));
  return Result(rc == kOk ? t->SetCurrRs(rs) : rc);
}

std::u16string Body_ASSetAsync(Call& c) {
  return OnCurrent(c, [](CADORs* rs, bool*) { rs->SetAsync(CADO::kAsyncAllowed); return int(kOk); });
}
std::u16string Body_ASClrAsync(Call& c) {
  return OnCurrent(c, [](CADORs* rs, bool*) { rs->ClrAsync(CADO::kAsyncAllowed); return int(kOk); });
}

// Deselects, asks whether it may close, unregisters and only then destroys. If the check or the
// removal fails, the recordset is made current again.
std::u16string Body_ASCls(Call& c) {
  CPYMTask* t = nullptr;
  CADORs* rs = nullptr;
  int rc = CurrentRs(c, &t, &rs);
  if (rc != kOk) return Result(rc);
  CADOMap* map = nullptr;
  if ((rc = rs->GetOwningMap(&map)) != kOk) return Result(rc);
  std::u16string name = rs->name();
  // Holds the recordset while its selection and map entry are dropped, since it is needed again
  // either for destruction or for reselection.
  CADORef keep(rs);
  if ((rc = t->ClrCurrRs()) != kOk) return Result(rc);
  rc = rs->CanBeClosed(c.task, false);
  if (rc == kOk) rc = map->DelByString(name);
  if (rc != kOk) {
    t->SetCurrRs(rs);
    return Result(rc);
  }
  // By now the recordset is neither current for this task nor in its map, so lookups no longer
  // lead to it when destruction is handed over.
  CADORs::DestroyByWorker(rs);
  return Result(kOk);
}

std::u16string Body_ASNextRst(Call& c) {
  return OnCurrent(c, [](CADORs* rs, bool*) { return rs->NextRecordset(); });
}

std::u16string Body_ASReq(Call& c) {
  if (c.argc() > 1) return Result(ArgCountError(c, u"invalid number of arguments, expected between 0 and 1"));
  // Without an argument -1 is passed on, which an explicit "0" does not turn into.
  int options = c.Arg(0) ? static_cast<int>(ArgInt(c.args[0])) : -1;
  return OnCurrent(c, [&](CADORs* rs, bool* w) { return rs->Requery(c.task, w, options); });
}

std::u16string Body_ASResync(Call& c) {
  return OnCurrent(c, [&](CADORs* rs, bool* w) { return rs->Resync(c.args[0], c.args[1], c.task, w); });
}

std::u16string Body_ASCancelAsync(Call& c) {
  return OnCurrent(c, [](CADORs* rs, bool*) { return rs->Cancel(); });
}

// The count is delivered through n, and the "0" tested here is the success code, not the count: an
// empty recordset yields "0", a failure an empty string.
std::u16string Body_ASNrRecs(Call& c) {
  int n = 0;
  std::u16string r = OnCurrent(c, [&](CADORs* rs, bool*) { return rs->GetNrRecords(&n); });
  return r == u"0" ? Decimal(n) : u"";
}

std::u16string Body_ASNrFld(Call& c) {
  int n = 0;
  std::u16string r = OnCurrent(c, [&](CADORs* rs, bool*) { return rs->GetNrFields(&n); });
  return r == u"0" ? Decimal(n) : u"";
}

std::u16string Body_ASFldNm(Call& c) {
  std::u16string name;
  std::u16string r =
      OnCurrent(c, [&](CADORs* rs, bool*) { return rs->GetFieldName(static_cast<int>(ArgInt(c.args[0])), name); });
  return r == u"0" ? SetReturnValue(name) : u"";
}

std::u16string Body_ASMv(Call& c) {
  return Synchronous(c, [&](CADORs* rs, int rc) {
    // A null rs means the lookup failed, and the code handed in is the answer.
    return Result(rs ? rs->Move(static_cast<int>(ArgInt(c.args[0])), 0) : rc);
  });
}
std::u16string Body_ASMvNxt(Call& c) {
  return Synchronous(c, [](CADORs* rs, int rc) { return Result(rs ? rs->MoveNext() : rc); });
}
std::u16string Body_ASMvPrv(Call& c) {
  return Synchronous(c, [](CADORs* rs, int rc) { return Result(rs ? rs->MovePrevious() : rc); });
}
std::u16string Body_ASMvTop(Call& c) {
  return Synchronous(c, [](CADORs* rs, int rc) { return Result(rs ? rs->MoveTop() : rc); });
}
std::u16string Body_ASMvBot(Call& c) {
  return Synchronous(c, [](CADORs* rs, int rc) { return Result(rs ? rs->MoveBottom() : rc); });
}
std::u16string Body_ASIsEmpty(Call& c) {
  return Synchronous(c, [](CADORs* rs, int) {
    bool v = false;
    // Written as a full string object because both returns of the lambda must have the same type.
    if (!rs) return std::u16string();
    int rc = rs->IsEmpty(&v);
    return Truth(rc, v);
  });
}
std::u16string Body_ASAtBot(Call& c) {
  return Synchronous(c, [](CADORs* rs, int) {
    bool v = false;
    if (!rs) return std::u16string();
    int rc = rs->AtBottom(&v);
    return Truth(rc, v);
  });
}
std::u16string Body_ASAtTop(Call& c) {
  return Synchronous(c, [](CADORs* rs, int) {
    bool v = false;
    if (!rs) return std::u16string();
    int rc = rs->AtTop(&v);
    return Truth(rc, v);
  });
}
std::u16string Body_ASGet(Call& c) {
  return Synchronous(c, [&](CADORs* rs, int) {
    std::u16string v;
    // The null test comes first, so Get is not reached without a recordset. A failure and an empty
    // field both give an empty string.
    return rs && rs->Get(c.args[0], v) == kOk ? SetReturnValue(v) : u"";
  });
}

// Positions, finding and support run in the background without the lock.
std::u16string Body_ASGetPos(Call& c) {
  return Synchronous(c, [](CADORs* rs, int) {
    int p = 0;
    return rs && rs->GetPos(&p) == kOk ? Decimal(p) : u"";
  });
}
std::u16string Body_ASSetPos(Call& c) {
  return Synchronous(c, [&](CADORs* rs, int rc) {
    bool woken = false;
    // The script's position is lowered by one before it is passed on: "1" becomes 0 and "10"
    // becomes 9.
    if (rs) rc = rs->SetPos(static_cast<int>(ArgInt(c.args[0])) - 1, c.task, &woken);
    // Woken is reported even when no recordset was found; the flag is then still false.
    c.Woken(woken);
    return Result(rc);
  });
}
std::u16string Body_ASSupports(Call& c) {
  return Synchronous(c, [&](CADORs* rs, int rc) {
    bool v = false;
    if (rs) rc = rs->Supports(c.args[0], &v);
    // Unlike ASIsEmpty, a failure here returns the code as text, so the script can get "T", "F" or
    // a number.
    return rc == kOk ? std::u16string(v ? u"T" : u"F") : Result(rc);
  });
}
// Only the first argument is required. With it alone, Find gets 0 and 1 for the two numbers and a
// null pointer for the last argument.
std::u16string Body_ASSeek(Call& c) {
  if (c.argc() < 1 || c.argc() > 4)
    return Result(ArgCountError(c, u"Invalid number of arguments %d, should be 1 - 4", static_cast<int>(c.argc())));
  return Synchronous(c, [&](CADORs* rs, int rc) {
    bool woken = false;
    if (rs)
      rc = rs->Find(c.args[0], c.Arg(1) ? static_cast<int>(ArgInt(c.args[1])) : 0,
                    c.Arg(2) ? static_cast<int>(ArgInt(c.args[2])) : 1, c.Arg(3), c.task, &woken);
    c.Woken(woken);
    return Result(rc);
  });
}

std::u16string Body_ASSetBk(Call& c) {
  return OnCurrent(c, [&](CADORs* rs, bool*) { return rs->SetBk(c.args[0], c.task); });
}
std::u16string Body_ASMvBk(Call& c) {
  return OnCurrent(c, [&](CADORs* rs, bool* w) { return rs->MoveToBk(c.args[0], c.task, w); });
}
std::u16string Body_ASDelBk(Call& c) {
  return OnCurrent(c, [&](CADORs* rs, bool*) { return rs->DelBk(c.args[0], c.task); });
}

std::u16string Body_ASFltrCrit(Call& c) {
  if (c.argc() < 1) return Result(ArgCountError(c, u"invalid number of arguments, expected at least 2"));
  // The criteria may have been split into several arguments, so they are put together again before
  // filtering.
  std::u16string text = c.Joined(0, 1);
  return OnCurrent(c, [&](CADORs* rs, bool* w) { return rs->CriteriaFilter(text, c.task, w); });
}
std::u16string Body_ASFltrOpt(Call& c) {
  return OnCurrent(c, [&](CADORs* rs, bool* w) { return rs->OptionFilter(c.args[0], c.task, w); });
}
std::u16string Body_ASClrFltr(Call& c) {
  return OnCurrent(c, [&](CADORs* rs, bool* w) { return rs->ClearFilter(c.task, w); });
}
std::u16string Body_ASSort(Call& c) {
  return OnCurrent(c, [&](CADORs* rs, bool* w) { return rs->SetSort(c.args[0], c.task, w); });
}
std::u16string Body_ASSave(Call& c) {
  return OnCurrent(c, [&](CADORs* rs, bool* w) { return rs->SaveToDisk(c.args[0], c.args[1], c.task, w); });
}
std::u16string Body_ASDmp(Call& c) {
  return OnCurrent(c, [](CADORs* rs, bool*) { return rs->Dump(); });
}
std::u16string Body_ASDmpFld(Call& c) {
  return OnCurrent(c, [&](CADORs* rs, bool*) { return rs->DumpField(c.args[0]); });
}

// Takes the recordset by name, so the current one is neither needed nor changed. An unknown name
// returns a code, other failures an empty string.
std::u16string Body_ASGetProp(Call& c) {
  if (c.argc() < 2 || c.argc() > 3) return Result(ArgCountError(c, u"invalid number of arguments, expected between 2 and 3"));
  if (Blank(c.args[0]) || Blank(c.args[1])) return u"";
  CPYMTask* t = nullptr;
  if (TaskState(c, &t) != kOk) return u"";
  CADORs* rs = nullptr;
  int rc = FindRsByName(c.task, c.args[0], &rs);
  if (rc == kNotFound) return Result(ReportPlainError(kNotFound, u"ASGetProp", u"Recordset %s not found", c.args[0].c_str()));
  if (rc != kOk) return u"";
  // FindRsByName hands back a bare pointer; this reference keeps the recordset alive while the
  // property is read.
  CADORef keep(rs);
  std::u16string out;
  return rs->GetProperty(c.args[1], out, c.Arg(2), c.task) == kOk ? SetReturnValue(out) : u"";
}

std::u16string Body_ASSetProp(Call& c) {
  if (c.argc() < 3 || c.argc() > 4) return Result(ArgCountError(c, u"invalid number of arguments, expected between 3 and 4"));
  // A blank name or property ends the call before the task is looked up, and no property is
  // changed.
  if (Blank(c.args[0]) || Blank(c.args[1])) return u"0";
  CPYMTask* t = nullptr;
  int rc = TaskState(c, &t);
  if (rc != kOk) return Result(rc);
  CADORs* rs = nullptr;
  rc = FindRsByName(c.task, c.args[0], &rs);
  if (rc == kNotFound) return Result(ReportPlainError(kNotFound, u"ASSetProp", u"Recordset %s not found", c.args[0].c_str()));
  if (rc != kOk) return Result(rc);
  // Held for the same reason as in ASGetProp, here until SetProperty has returned its code.
  CADORef keep(rs);
  return Result(rs->SetProperty(c.args[1], c.args[2], c.Arg(3), c.task));
}

}  // namespace dbp
