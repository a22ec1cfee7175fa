/*
 * Registers named connections, recordsets and commands in maps, public ones plug-in wide and
 * private ones per task, and tracks which of them a task is currently using. Two counters work
 * side by side: references keep an object in memory, while the use count makes CanBeClosed refuse.
 * A map entry carries the reference an object is created with, and a task's current object adds
 * one reference and one use. Lookups go from the task number to its state, then to the private
 * map, then to the public one. The bulk closers take an entry out of its map before they call
 * Destroy.
 */
#include "registry.h"

#include "name_tables.h"
#include "objects.h"
#include "platform/text.h"
#include "reports.h"
#include "runtime_link.h"
#include "values.h"
#include "wrappers.h"

namespace dbp {

// CADO -----------------------------------------------------------------

int CADO::Init(const std::u16string& name, bool isPublic, int owner) {
  // An object takes its name, visibility and owner once. A second call is logged and leaves them
  // alone, which matters because the name is also the key in the map.
  if (initialised_) return ReportError(this, kNotInitialised, u"Init", u"%s '%s' already created", TypeName(), name_.c_str());
  name_ = name;
  public_ = isPublic;
  owner_ = owner;
  initialised_ = true;
  return kOk;
}

int CADO::GetName(std::u16string& out) const {
  if (!initialised_)
    return ReportError(this, kRegistryNotInitialised, u"GetName", u"(Internal Error) : %s has not been initialized",
                       TypeName());
  out = name_;
  return kOk;
}

int CADO::IncUseCount() {
  if (!initialised_)
    return ReportError(this, kRegistryNotInitialised, u"IncUseCount",
                       u"(Internal Error) IncUseCount: %s has not been initialized", TypeName());
  // This is the largest 32-bit signed int. One more increment would overflow, which is undefined
  // for signed values, so the count stays put and the caller must not take its use.
  if (useCount_ == 2147483647)
    return ReportError(this, kMaxUsers, u"IncUseCount",
                       u"CADO object has reached its maximum user count of %d.  No other tasks may use this object",
                       useCount_);
  ++useCount_;
  return kOk;
}

int CADO::DecUseCount() {
  if (!initialised_)
    return ReportError(this, kRegistryNotInitialised, u"DecUseCount",
                       u"(Internal Error) DecUseCount : %s has not been initialized", TypeName());
  // Refusing at zero keeps the count from going negative. Each decrement must pair with a
  // successful IncUseCount: after one increment, a second decrement ends here.
  if (useCount_ == 0)
    return ReportError(this, kInternal, u"DecUseCount", u"Internal error: %s '%s' DecUseCount() called when m_lUseCount==0",
                       TypeName(), name_.c_str());
  --useCount_;
  return kOk;
}

// Checks the owner before the use count, so a foreign task gets kNotOwner even when the object is
// also in use. The second parameter plays no part in this base version.
int CADO::CanBeClosed(int task, bool) {
  if (task != owner_)
    return ReportError(this, kNotOwner, u"CanBeClosed", u"Object is owned by task %d and thus cannot be closed by this task",
                       owner_);
  if (useCount_ > 0)
    return ReportError(this, kCannotClose, u"CanBeClosed", u"%s '%s' cannot be closed because it is in use by %d other task(s)",
                       TypeName(), name_.c_str(), useCount_);
  return kOk;
}

int CADO::Dump() {
  if (!initialised_) {
    LogLine(u"CADO::Dump() : object not initialized");
    return kOk;
  }
  LogLine(u"Name = " + name_);
  LogLine(plat::FormatW(u"Owning Task = %d", owner_));
  LogLine(public_ ? u"Public = T" : u"Public = F");
  LogLine(plat::FormatW(u"Use count = %d", useCount_));
  return kOk;
}

// Public objects belong to the plug-in wide maps, private ones to those of the owning task. A kind
// that is neither connection nor recordset is taken as a command. If the owner's state cannot be
// found, that code is returned and *map stays untouched.
int CADO::GetOwningMap(CADOMap** map) {
  if (public_) {
    *map = kind_ == kConnection ? g_state.publicConns.get()
           : kind_ == kRecordset ? g_state.publicRs.get()
                                 : g_state.publicCmds.get();
    return kOk;
  }
  CPYMTask* t = nullptr;
  int rc = g_state.tasks->GetPYMTask(owner_, &t);
  if (rc != kOk) return rc;
  *map = kind_ == kConnection ? t->GetConnMap() : kind_ == kRecordset ? t->GetRsMap() : t->GetCmdMap();
  return kOk;
}

void CADO::WakeIfAsync(int task, bool* woken) {
  unsigned both = kAsyncAllowed | kAsyncRequested;
  // Both bits must be set: with 1 for allowed and 2 for requested the mask is 3, so flags of 1 or
  // 2 wake nobody and flags of 3 do.
  if ((flags_ & both) == both) {
    g_rt.wakeupW(task, u"0");
    *woken = true;
  } else {
    *woken = false;
  }
}

// Best effort: a null collection counts as done, and a detail that cannot be read is left out of
// the log. Only a failed count ends the dump with an error.
int CADO::DumpProperties(dal::Properties* props) {
  if (!props) return kOk;
  long count = 0;
  HRESULT hr = props->get_Count(&count);
  if (FAILED(hr)) return ReportPlainComError(hr, u"CADO::DumpProperties", u"_ADO::getCount");
  for (long i = 0; i < count; ++i) {
    dal::Property* p = nullptr;
    if (FAILED(props->get_Item(com::Variant::I4(i), &p))) continue;
    LogLine(plat::FormatW(u"Property %d:", static_cast<int>(i)));
    com::Bstr name;
    if (SUCCEEDED(p->get_Name(name.Put()))) LogLine(u"PropertyName=" + std::u16string(name.View()));
    long type = 0, attr = 0;
    if (SUCCEEDED(p->get_Type(&type))) LogLine(std::u16string(u"PropertyType=") + NameOf(Names::DataType, type));
    if (SUCCEEDED(p->get_Attributes(&attr))) {
      auto a = FlagsOf(Flags::PropertyAttributes, attr);
      LogLine(a ? u"PropertyAttributes=" + *a : u"PropertyAttributes=[memory allocation failure]");
    }
    com::Variant v;
    if (SUCCEEDED(p->get_Value(&v))) {
      std::u16string t;
      LogLine(dbplugVariantToString(v, t) == kOk ? u"PropertyValue=" + t
                                                 : u"PropertyValue=[VARIANT to tstring conversion failure]");
    }
    // get_Item hands over a counted interface, so each pass has to give it back.
    p->Release();
  }
  return kOk;
}

// The order matters. The mark comes first, so that a holder of another reference can tell the
// object is finished. The tasks then drop their current-object references, and the creation
// reference goes last, which deletes the object unless something such as a CADORef still holds it.
// Its map entry must be gone by then, or it would point at freed memory.
void Destroy(CADO* obj) {
  obj->MarkDestroyed();
  obj->Shutdown();
  for (CPYMTask* t : g_state.tasks->Present()) t->Forget(obj);
  obj->Release();
}

// CADOMap ----------------------------------------------------------------

int CADOMap::Init() {
  initialised_ = true;
  return kOk;
}

int CADOMap::Add(CADO* obj) {
  if (!initialised_) return ReportPlainError(kRegistryNotInitialised, u"CADOMap::Add", u"(Internal Error) object not initialized");
  try {
    // The map takes over the reference obj was created with, so there is no AddRef. The name has
    // to be free beforehand, because emplace leaves an existing entry in place.
    entries_.emplace(obj->name(), obj);
  } catch (const std::exception& e) {
    return ReportPlainLibraryException(e, u"CADOMap::Add", u"map::insert() error");
  }
  return kOk;
}

int CADOMap::Find(const std::u16string& name, CADO** obj) {
  if (!initialised_) return ReportPlainError(kRegistryNotInitialised, u"CADOMap::Find", u"(Internal Error) object not initialized");
  auto it = entries_.find(name);
  // Absence is an ordinary answer and is not logged, since FindByName and PrvExists go on
  // searching after it.
  if (it == entries_.end()) return kNotFound;
  *obj = it->second;
  return kOk;
}

int CADOMap::FindFirstByTID(int task, CADO** obj) {
  if (!initialised_)
    return ReportPlainError(kRegistryNotInitialised, u"CADOMap::FindFirstByTID", u"(Internal Error) object not initialized");
  // The map iterates in key order, so the first match is the one with the lowest name, not the
  // oldest.
  for (auto& [name, o] : entries_)
    if (o->owner() == task) {
      *obj = o;
      return kOk;
    }
  return kNotFound;
}

// Removes just the entry. The object keeps its creation reference, which the caller still has to
// give up. Unlike Find, a missing name is logged.
int CADOMap::DelByString(const std::u16string& name) {
  if (!initialised_)
    return ReportPlainError(kRegistryNotInitialised, u"CADOMap::DelByString", u"(Internal Error) object not initialized");
  if (!entries_.erase(name))
    return ReportPlainError(kNotFound, u"CADOMap::DelByString", u"no object found by the name of %s", name.c_str());
  return kOk;
}

int CADOMap::DelByObject(CADO* obj) { return DelByString(obj->name()); }

int CADOMap::Dump() {
  if (!initialised_) return ReportPlainError(kRegistryNotInitialised, u"CADOMap::Add", u"(Internal Error) object not initialized");
  for (auto& [name, o] : entries_) {
    // The qualified call bypasses the virtual Dump, so a connection logs just its base fields
    // here.
    if (auto* c = dynamic_cast<CADOConn*>(o)) c->CADO::Dump();
    else o->Dump();
  }
  return kOk;
}

// A dry run over the objects this task owns: the first refusal ends it and its code is returned,
// with nothing closed. A task that owns nothing gets kOk.
int CADOMap::CanWeCloseAllOurs(int task) {
  if (!initialised_) return ReportPlainError(kRegistryNotInitialised, u"CADOMap::Add", u"(Internal Error) object not initialized");
  for (auto& [name, o] : entries_)
    if (o->owner() == task) {
      int rc = o->CanBeClosed(task, true);
      if (rc != kOk) return rc;
    }
  return kOk;
}

int CADOMap::CloseAllOurs(int task) {
  if (!initialised_) return ReportPlainError(kRegistryNotInitialised, u"CADOMap::Add", u"(Internal Error) object not initialized");
  for (auto it = entries_.begin(); it != entries_.end();) {
    CADO* o = it->second;
    if (o->owner() != task) {
      ++it;
      continue;
    }
    // A refusal is logged but does not spare the object, which is removed and destroyed all the
    // same. CanWeCloseAllOurs is the call that lets a refusal stand.
    if (o->CanBeClosed(task, false) != kOk)
      LogLine(plat::FormatW(u"%s '%s' couldn't be closed", o->TypeName(), o->name().c_str()));
    // erase returns the next valid iterator. Doing it before Destroy means the map no longer holds
    // the pointer when the object may be deleted.
    it = entries_.erase(it);
    Destroy(o);
  }
  return kOk;
}

// Differs from CloseAllOurs in not asking CanBeClosed: what the task owns goes, whatever its use
// count.
int CADOMap::ShutdownAllByTID(int task) {
  if (!initialised_)
    return ReportPlainError(kRegistryNotInitialised, u"CADOMap::ShutdownAllByTID", u"(Internal Error) object not initialized");
  for (auto it = entries_.begin(); it != entries_.end();) {
    CADO* o = it->second;
    if (o->owner() != task) {
      ++it;
      continue;
    }
    LogLine(plat::FormatW(u"%s '%s' ShutdownAllByTID", o->TypeName(), o->name().c_str()));
    it = entries_.erase(it);
    Destroy(o);
  }
  return kOk;
}

int CADOMap::ShutdownAllRsByConn(CADOConn* conn) {
  if (!initialised_)
    return ReportPlainError(kRegistryNotInitialised, u"CADOMap::ShutdownAllRsByConn", u"(Internal Error) object not initialized");
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto* rs = dynamic_cast<CADORs*>(it->second);
    // The cast gives null for an entry that is not a recordset. The owner is not compared, so
    // recordsets that other tasks opened on this connection go too.
    if (!rs || rs->Conn() != conn) {
      ++it;
      continue;
    }
    LogLine(plat::FormatW(u"%s '%s' ShutdownAllRsByConn", rs->TypeName(), rs->name().c_str()));
    it = entries_.erase(it);
    Destroy(rs);
  }
  return kOk;
}

// The creation references go along with the pointers. Nothing is released here, so the receiver
// has to do it.
std::vector<CADO*> CADOMap::TakeAll() {
  std::vector<CADO*> all;
  for (auto& [name, o] : entries_) all.push_back(o);
  entries_.clear();
  return all;
}

// CPYMTask ---------------------------------------------------------------

int CPYMTask::Init(int task) {
  if (initialised_)
    return ReportPlainError(kNotInitialised, u"CPYMTask::Init", u"(Internal Error) Object already initialized");
  try {
    conns_ = std::make_unique<CADOMap>();
    rs_ = std::make_unique<CADOMap>();
    cmds_ = std::make_unique<CADOMap>();
  } catch (const std::exception& e) {
    // It is all three maps or none: those already made are freed, and with initialised_ still
    // false Init can be tried again.
    conns_.reset();
    rs_.reset();
    cmds_.reset();
    return ReportPlainLibraryException(e, u"CPYMTask::Init", u"map allocation failure");
  }
  // A map rejects calls until its own Init has run. That Init cannot fail, so the results are not
  // checked.
  conns_->Init();
  rs_->Init();
  cmds_->Init();
  task_ = task;
  initialised_ = true;
  return kOk;
}

int CPYMTask::GetCurrConn(CADOConn** out) {
  if (!conn_) return ReportPlainError(kNoCurrent, u"CPYMTask::GetCurrConn", u"This task has no current Connection");
  *out = conn_;
  return kOk;
}

int CPYMTask::GetCurrRs(CADORs** out) {
  if (!rs_cur_) return ReportPlainError(kNoCurrent, u"CPYMTask::GetCurrRs", u"This task has no current Recordset");
  *out = rs_cur_;
  return kOk;
}

int CPYMTask::GetCurrCmd(CADOCmd** out) {
  if (!cmd_) return ReportPlainError(kNoCurrent, u"CPYMTask::GetCurrCmd", u"This task has no current Command");
  *out = cmd_;
  return kOk;
}

// Counts and references the new connection before letting go of the old one. If IncUseCount fails,
// for instance at its maximum, the old connection is still current and nothing has changed.
int CPYMTask::SetCurrConn(CADOConn* obj) {
  if (obj == conn_) return kOk;
  int rc = obj->IncUseCount();
  if (rc != kOk) return rc;
  obj->AddRef();
  CADOConn* old = conn_;
  conn_ = obj;
  if (old) {
    // The count has to be lowered before Release, which may delete the object.
    old->DecUseCount();
    old->Release();
  }
  return kOk;
}

// Unlike SetCurrConn, this lets go of the old recordset first and puts it back if the new one
// cannot be counted. Even after a successful restore the caller gets the error from the new
// recordset.
int CPYMTask::SetCurrRs(CADORs* obj) {
  if (obj == rs_cur_) return kOk;
  CADORs* previous = rs_cur_;
  // ClrCurrRs drops the task's reference, which may be the last one. This temporary reference
  // keeps the old recordset alive for a restore and is dropped at the end.
  if (previous) previous->AddRef();
  ClrCurrRs();
  int rc = obj->IncUseCount();
  if (rc == kOk) {
    obj->AddRef();
    rs_cur_ = obj;
  } else if (previous && previous->IncUseCount() == kOk) {
    previous->AddRef();
    rs_cur_ = previous;
  } else if (previous) {
    rc = ReportPlainError(kNoCurrent, u"CPYMTask::SetCurrRs",
                          u"error making new recordset the current one for this task, and an error restoring the "
                          u"previous current recordset");
  }
  if (previous) previous->Release();
  return rc;
}

// Works like SetCurrRs. Say the previous command has 2 references, one from creation and one as
// current: the temporary one makes 3 and ClrCurrCmd leaves 2. On success the final Release leaves
// 1; on a restore AddRef makes 3 and the final Release leaves 2 again.
int CPYMTask::SetCurrCmd(CADOCmd* obj) {
  if (obj == cmd_) return kOk;
  CADOCmd* previous = cmd_;
  if (previous) previous->AddRef();
  ClrCurrCmd();
  int rc = obj->IncUseCount();
  if (rc == kOk) {
    obj->AddRef();
    cmd_ = obj;
  } else if (previous && previous->IncUseCount() == kOk) {
    previous->AddRef();
    cmd_ = previous;
  } else if (previous) {
    rc = ReportPlainError(kNoCurrent, u"CPYMTask::SetCurrCmd",
                          u"error making new command the current one for this task, and an error restoring the "
                          u"previous current command");
  }
  if (previous) previous->Release();
  return rc;
}

int CPYMTask::ClrCurrConn() {
  if (!conn_) return kOk;
  int rc = conn_->DecUseCount();
  // If the count cannot be lowered, the connection stays current and keeps its reference.
  if (rc != kOk) return rc;
  conn_->Release();
  conn_ = nullptr;
  return kOk;
}

int CPYMTask::ClrCurrRs() {
  if (!rs_cur_) return kOk;
  // DecUseCount fails on an uninitialised object, and returning that error would leave the pointer
  // set, so the count is skipped for one.
  if (rs_cur_->initialised()) {
    int rc = rs_cur_->DecUseCount();
    if (rc != kOk) return rc;
  }
  rs_cur_->Release();
  rs_cur_ = nullptr;
  return kOk;
}

int CPYMTask::ClrCurrCmd() {
  if (!cmd_) return kOk;
  if (cmd_->initialised()) {
    int rc = cmd_->DecUseCount();
    if (rc != kOk) return rc;
  }
  cmd_->Release();
  cmd_ = nullptr;
  return kOk;
}

// Gives back the reference behind each matching pointer but leaves the use count alone. During
// Destroy the creation reference is still held, so obj outlives these calls.
void CPYMTask::Forget(CADO* obj) {
  if (obj == conn_) {
    conn_ = nullptr;
    obj->Release();
  }
  if (obj == rs_cur_) {
    rs_cur_ = nullptr;
    obj->Release();
  }
  if (obj == cmd_) {
    cmd_ = nullptr;
    obj->Release();
  }
}

void CPYMTask::ForgetAll() {
  // The casts give the list a single element type, which three different pointer types would not
  // allow.
  for (CADO* o : {static_cast<CADO*>(conn_), static_cast<CADO*>(rs_cur_), static_cast<CADO*>(cmd_)})
    if (o) o->Release();
  conn_ = nullptr;
  rs_cur_ = nullptr;
  cmd_ = nullptr;
}

int CPYMTask::Dump() {
  LogLine(u"CPYMTask:");
  LogLine(plat::FormatW(u"owner pid = %d", task_));
  LogLine(conn_ ? u"Current connection = " + conn_->name() : u"No current connection");
  LogLine(rs_cur_ ? u"Current recordset = " + rs_cur_->name() : u"No current recordset");
  LogLine(cmd_ ? u"Current command = " + cmd_->name() : u"No current command");
  conns_->Dump();
  rs_->Dump();
  cmds_->Dump();
  return kOk;
}

// CTaskVect --------------------------------------------------------------

int CTaskVect::Init() {
  if (initialised_) return ReportPlainError(kNotInitialised, u"CTaskVect::Init", u"(Internal Error) object already initialized");
  slots_.resize(kSlots);
  initialised_ = true;
  return kOk;
}

int CTaskVect::GetPYMTask(int task, CPYMTask** out) {
  if (!initialised_) return ReportPlainError(kRegistryNotInitialised, u"CTaskVect::GetPYMTask", u"(Internal Error) object not initialized");
  // Task 65535 is the last one accepted. A bad number is logged, while a valid number without a
  // state returns kNotFound silently.
  if (task < 0 || task >= kSlots)
    return ReportPlainError(kBadTask, u"CTaskVect::GetPYMTask", u"%d is not a valid PYM task ID", task);
  CPYMTask* t = slots_[static_cast<std::size_t>(task)].get();
  if (!t) return kNotFound;
  *out = t;
  return kOk;
}

// The state must have been through Init with a number from 0 to 65535 whose slot is still empty.
// The slot owns the state; present_ holds a plain pointer to it.
int CTaskVect::SetPYMTask(std::unique_ptr<CPYMTask> state) {
  if (!initialised_) return ReportPlainError(kRegistryNotInitialised, u"CTaskVect::SetPYMTask", u"(Internal Error) object not initialized");
  int task = state->task();
  CPYMTask* raw = state.get();
  slots_[static_cast<std::size_t>(task)] = std::move(state);
  // Keeps present_ sorted by task number: with 3 and 9 present, 5 finds the position of 9 and goes
  // in before it.
  auto at = std::lower_bound(present_.begin(), present_.end(), raw,
                             [](const CPYMTask* a, const CPYMTask* b) { return a->task() < b->task(); });
  present_.insert(at, raw);
  return kOk;
}

// The member pointer picks which of a task's three maps is searched, so the wrappers below share
// one loop. The first task with the name ends the search.
int CTaskVect::PrvExists(const std::u16string& name, bool* found, CADOMap* (CPYMTask::*map)(), const char16_t* label) {
  if (!initialised_) return ReportPlainError(kRegistryNotInitialised, label, u"(Internal Error) object not initialized");
  *found = false;
  for (CPYMTask* t : present_) {
    CADO* o = nullptr;
    int rc = (t->*map)()->Find(name, &o);
    if (rc == kOk) {
      *found = true;
      return kOk;
    }
    // kNotFound means trying the next task; another code is a real failure and ends the search.
    if (rc != kNotFound) return rc;
  }
  return kOk;
}

int CTaskVect::PrvConnExists(const std::u16string& name, bool* found) {
  return PrvExists(name, found, &CPYMTask::GetConnMap, u"CTaskVect::PrvConnExists");
}
int CTaskVect::PrvRsExists(const std::u16string& name, bool* found) {
  return PrvExists(name, found, &CPYMTask::GetRsMap, u"CTaskVect::PrvRsExists");
}
int CTaskVect::PrvCmdExists(const std::u16string& name, bool* found) {
  return PrvExists(name, found, &CPYMTask::GetCmdMap, u"CTaskVect::PrvCmdExists");
}

int CTaskVect::DumpAll() {
  if (!initialised_) return ReportPlainError(kRegistryNotInitialised, u"CTaskVect::Init", u"(Internal Error) object not initialized");
  // Walks the slots, not present_, so a number without a state also gets a line: with 2 states
  // that makes 65,534 such lines.
  for (int i = 0; i < kSlots; ++i) {
    if (CPYMTask* t = slots_[static_cast<std::size_t>(i)].get()) t->Dump();
    else LogLine(plat::FormatW(u"No CPYMTask for TID %d", i));
  }
  return kOk;
}

// Lookups ------------------------------------------------------------

namespace {
// A private object hides a public one of the same name, as the public map is asked only after
// kNotFound. A task without a state gets kNotFound before either map is searched. The static_cast
// checks nothing, so both maps must hold objects of type T.
template <class T>
int FindByName(int task, const std::u16string& name, T** out, CADOMap* (CPYMTask::*privateMap)(), CADOMap* publicMap) {
  CPYMTask* t = nullptr;
  int rc = g_state.tasks->GetPYMTask(task, &t);
  if (rc != kOk) return rc;
  CADO* o = nullptr;
  rc = (t->*privateMap)()->Find(name, &o);
  if (rc == kNotFound) rc = publicMap->Find(name, &o);
  if (rc != kOk) return rc;
  *out = static_cast<T*>(o);
  return kOk;
}
}  // namespace

int FindConnByName(int task, const std::u16string& name, CADOConn** out) {
  return FindByName(task, name, out, &CPYMTask::GetConnMap, g_state.publicConns.get());
}
int FindRsByName(int task, const std::u16string& name, CADORs** out) {
  return FindByName(task, name, out, &CPYMTask::GetRsMap, g_state.publicRs.get());
}
int FindCmdByName(int task, const std::u16string& name, CADOCmd** out) {
  return FindByName(task, name, out, &CPYMTask::GetCmdMap, g_state.publicCmds.get());
}

}  // namespace dbp
