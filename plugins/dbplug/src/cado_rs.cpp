// Recordsets: opening, navigation, fields and editing.
#include <cerrno>

#include "name_tables.h"
#include "objects.h"
#include "platform/error.h"
#include "platform/text.h"
#include "reports.h"
#include "runtime_link.h"
#include "script_files.h"
#include "values.h"

namespace dbp {

// Both are defined in cado_conn.cpp and declared here by hand, so a change of signature has to be
// made in both places.
long SynchronousOptions(long options, long whenNothingLeft);
bool StillRegistered(int task, CADO* obj);

CADORs::~CADORs() = default;

// Reports a failure from paths that may or may not hold the plugin lock, and leaves it held.
// Methods that released it rely on this; Get arrives here through ReadValue with the lock still in
// hand.
int CADORs::Report(HRESULT hr, const char16_t* label, const char16_t* what) {
  if (!PluginLock::Held()) PluginLock::Take();
  return ReportComError(this, hr, label, what);
}

int CADORs::Init(const std::u16string& name, bool isPublic, int task) {
  if (wrapper_) return ReportError(this, kNotInitialised, u"Open", u"Object already opened");
  // wrapper_ is set only after the base class has accepted the name, so a refused Init does not
  // look like an opened object to the next attempt.
  int rc = CADO::Init(name, isPublic, task);
  if (rc != kOk) return rc;
  wrapper_ = std::make_unique<_my_Recordset15>();
  wrapper_->NoteCreated();
  wrapper_->SetInterface(dal::Make<dal::Recordset>().Detach());
  DelBkMap();   // none yet: made at the first SetBk
  return kOk;
}

// Opens the recordset on conn, or on the connection it already has. The wait runs without the
// plugin lock, with the same rule as for connections: success returns unlocked, an error returns
// locked.
int CADORs::Open(CADOConn* conn, bool isPublic, const std::u16string& name, const std::u16string& source,
                 const std::u16string& cursorType, const std::u16string& lockType, const std::u16string* options,
                 const std::u16string* cursorLocation, int task, bool* woken) {
  busy_ = false;
  if (!wrapper_) {
    int rc = Init(name, isPublic, task);
    if (rc != kOk) return rc;
  }
  com::Variant src = com::Variant::Str(source);
  // Left-out options count as 8, ADO's adCmdUnknown. The same 8 is the fallback once the
  // asynchronous bits are stripped, so 0x10 ends up as 8.
  long cursor = ArgInt(cursorType), lock = ArgInt(lockType), opts = options ? ArgInt(*options) : 8;
  if (cursorLocation) {
    // ADO takes a new cursor location only while the recordset is closed, so this has to come
    // before Open.
    HRESULT hr = wrapper_->put_CursorLocation(ArgInt(*cursorLocation));
    if (FAILED(hr)) return ReportComError(this, hr, u"Open", u"_Recordset::put_CursorLocation()");
  }
  // Stays missing if the recordset already has a connection, so ADO opens on the one assigned
  // before; only a newly attached connection is passed along.
  com::Variant active = com::Variant::Missing();
  if (conn_) {
    if (conn_ != conn) {
      LogLine(u"WARNING: Current connection not the same as connection assigned by 'ASSetProp' or 'ASGetProp'");
      LogLine(u"WARNING: Using previous connection");
    }
  } else {
    active = dal::ConnectionVariant(conn->Wrapper()->GetInterface());
    conn_ = conn;
    // The count can refuse at its maximum. conn_ then goes back to null, so that Disconnect does
    // not give back a count and a reference that were not taken. After success, Disconnect returns
    // both.
    int rc = conn->IncRsCount(owner_);
    if (rc != kOk) {
      conn_ = nullptr;
      return rc;
    }
    conn_->AddRef();
  }
  TraceLine(u"Call %s.Open(%s, %s, %s, %s, %ld)", wrapper_->TraceName(),
            AssignVariant(src).value_or(u"").c_str(), conn_->Wrapper()->TraceName(),
            NameOf(Names::CursorType, cursor), NameOf(Names::LockType, lock), opts);
  // -1 has all bits set and would look asynchronous, so it is ruled out first.
  if (opts != -1 && (opts & 0x30)) SetAsync(kAsyncRequested);
  else ClrAsync(kAsyncRequested);
  CADORef keep(this);
  PluginLock::Release();
  WakeIfAsync(task, woken);
  opts = SynchronousOptions(opts, 8);
  // What SetBk stored belongs to the earlier rows, so it is dropped before new ones arrive.
  DelBkMap();
  // Set for the length of the unlocked call. Meanwhile CanBeClosed refuses, Shutdown cancels the
  // call, and DestroyByWorker falls back to Destroy.
  busy_ = true;
  HRESULT hr = wrapper_->Open(src, active, cursor, lock, opts);
  busy_ = false;
  if (SUCCEEDED(hr)) return kOk;
  PluginLock::Take();
  // The recordset may have been destroyed or replaced in the maps during the wait; then nothing is
  // reported on it and only the code goes back.
  if (destroyed() || !StillRegistered(task, this)) return kComError;
  ReportComError(this, hr, u"Open", u"_Recordset::Open()");
  ClrAsync(kAsyncRequested);
  return kComError;
}

// Opens the recordset from the task's current command on the task's current connection. It needs a
// wrapper made by an earlier Init, and options left out count as -1.
int CADORs::OpenCmd(const std::u16string* cursorType, const std::u16string* lockType, const std::u16string* options,
                    int task, bool* woken) {
  long cursor = cursorType ? ArgInt(*cursorType) : -1, lock = lockType ? ArgInt(*lockType) : -1,
       opts = options ? ArgInt(*options) : -1;
  CPYMTask* t = nullptr;
  int rc = g_state.tasks->GetPYMTask(task, &t);
  if (rc != kOk) return rc;
  CADOConn* conn = nullptr;
  if ((rc = t->GetCurrConn(&conn)) != kOk) return rc;
  CADOCmd* cmd = nullptr;
  if ((rc = t->GetCurrCmd(&cmd)) != kOk) return rc;
  if (!conn_) {
    conn_ = conn;
    if ((rc = conn->IncRsCount(owner_)) != kOk) {
      conn_ = nullptr;
      return rc;
    }
    conn_->AddRef();
  }
  // The command is tied to the connection before it becomes the source. That is why Open below can
  // leave both source and connection missing: the command supplies them.
  HRESULT hr = cmd->Wrapper()->putref_ActiveConnection(*conn->Wrapper());
  if (FAILED(hr)) return ReportComError(this, hr, u"OpenCmd", u"put_ActiveConnection()");
  wrapper_->putref_Source(cmd->Wrapper()->GetInterface());
  DelBkMap();
  if (opts != -1 && (opts & 0x30)) SetAsync(kAsyncRequested);
  else ClrAsync(kAsyncRequested);
  CADORef keep(this);
  // The command is in use during the unlocked call too, so it is held like the recordset itself.
  CADORef keepCmd(cmd);
  PluginLock::Release();
  WakeIfAsync(task, woken);
  opts = SynchronousOptions(opts, -1);
  com::Variant missing = com::Variant::Missing();
  busy_ = true;
  hr = wrapper_->Open(missing, missing, cursor, lock, opts);
  busy_ = false;
  if (SUCCEEDED(hr)) return kOk;
  PluginLock::Take();
  ClrAsync(kAsyncRequested);
  return ReportComError(this, hr, u"OpenCmd", u"Command::Execute");
}

int CADORs::Clone(bool isPublic, const std::u16string& name, const std::u16string& lockType, CADORs* source, int task) {
  if (wrapper_) return ReportError(this, kNotInitialised, u"Clone", u"(Internal Error) Object is not initialized");
  int rc = CADO::Init(name, isPublic, task);
  if (rc != kOk) return rc;
  if (!source->wrapper_ || !source->conn_)
    return ReportError(source, kNotInitialised, u"Clone", u"(Internal Error) Object is not initialized");
  // Created without an interface of its own; the source's Clone call below is given this wrapper
  // for the new one.
  wrapper_ = std::make_unique<_my_Recordset15>();
  DelBkMap();
  conn_ = source->conn_;
  conn_->AddRef();
  // Counted while the lock is still held, so the connection already shows the clone before another
  // task can ask to close it.
  conn_->IncRsCount(task);
  CADORef keep(this);
  CADORef keepSource(source);
  PluginLock::Release();
  HRESULT hr = source->wrapper_->Clone(ArgInt(lockType), *wrapper_);
  if (SUCCEEDED(hr)) return kOk;
  PluginLock::Take();
  // Undoes the steps above. The count goes down before the reference is dropped, since that
  // reference could be the last one keeping the connection in memory. Clearing conn_ keeps
  // Disconnect from giving both back again.
  conn_->DecRsCount(task);
  conn_->Release();
  conn_ = nullptr;
  wrapper_.reset();
  return ReportComError(this, hr, u"Clone", u"_Recordset::Clone()");
}

int CADORs::NextRecordset() {
  if (!wrapper_) return ReportError(this, kNotInitialised, u"NextRecordset", u"(Internal Error) Null recordset pointer");
  CADORef keep(this);
  PluginLock::Release();
  HRESULT hr = wrapper_->NextRecordset();
  return SUCCEEDED(hr) ? kOk : Report(hr, u"NextRecordset", u"Recordset::NextRecordset");
}

int CADORs::Requery(int task, bool* woken, int options) {
  CADORef keep(this);
  PluginLock::Release();
  WakeIfAsync(task, woken);
  // A value of 0x10 alone becomes -1 here, while -1 and 0 go through as they are.
  HRESULT hr = wrapper_->Requery(SynchronousOptions(options, -1));
  return SUCCEEDED(hr) ? kOk : Report(hr, u"Requery", u"_Recordset::Requery()");
}

int CADORs::Resync(const std::u16string& affect, const std::u16string& resync, int task, bool* woken) {
  CADORef keep(this);
  PluginLock::Release();
  WakeIfAsync(task, woken);
  HRESULT hr = wrapper_->Resync(ArgInt(affect), ArgInt(resync));
  return SUCCEEDED(hr) ? kOk : Report(hr, u"Resync", u"_Recordset::Resync()");
}

// Synchronous calls: no lock, no early wake.
int CADORs::Move(int count, int start) {
  if (!wrapper_) return ReportError(this, kNotInitialised, u"Move", u"(Internal Error) Object is not initialized");
  // ADO reads start as a bookmark, with 0 for the current row, so count 3 and start 0 moves three
  // rows on.
  HRESULT hr = wrapper_->Move(count, com::Variant::I4(start));
  return SUCCEEDED(hr) ? kOk : ReportComError(this, hr, u"Move", u"_Recordset::Move()");
}

// Builds the four plain moves, which differ only in the wrapper call and the texts. They keep the
// lock throughout, so they call ReportComError directly and not through Report.
#define DBP_MOVE(Op, Member, Label, What)                                                                          \
  int CADORs::Op() {                                                                                               \
    if (!wrapper_) return ReportError(this, kNotInitialised, Label, u"(Internal Error) Object is not initialized"); \
    HRESULT hr = wrapper_->Member();                                                                               \
    return SUCCEEDED(hr) ? kOk : ReportComError(this, hr, Label, What);                                            \
  }
// From the last row MoveNext still succeeds and leaves the cursor at EOF; one more step is an ADO
// error and is reported.
DBP_MOVE(MoveNext, MoveNext, u"MoveNext", u"_Recordset::MoveNext()")
DBP_MOVE(MovePrevious, MovePrevious, u"MovePrevious", u"_Recordset::MovePrevious()")
DBP_MOVE(MoveTop, MoveFirst, u"MoveTop", u"_Recordset::MoveFirst()")
DBP_MOVE(MoveBottom, MoveLast, u"MoveBottom", u"_Recordset::MoveLast()")
#undef DBP_MOVE

int CADORs::AtTop(bool* top) {
  VARIANT_BOOL b = 0;
  // With no recordset, or one that is not open, the code goes back without a report and the result
  // is not written.
  if (!wrapper_ || FAILED(wrapper_->get_BOF(&b))) return kNoBofEof;
  *top = b != 0;
  return kOk;
}

int CADORs::AtBottom(bool* bottom) {
  VARIANT_BOOL b = 0;
  if (!wrapper_ || FAILED(wrapper_->get_EOF(&b))) return kNoBofEof;
  *bottom = b != 0;
  return kOk;
}

// ADO has BOF and EOF true together only when there are no rows; one alone means that the cursor
// stands before or after them.
int CADORs::IsEmpty(bool* empty) {
  bool top = false, bottom = false;
  if (AtTop(&top) != kOk || AtBottom(&bottom) != kOk) return kNoBofEof;
  *empty = top && bottom;
  return kOk;
}

int CADORs::GetPos(int* position) {
  long p = 0;
  HRESULT hr = wrapper_->get_AbsolutePosition(&p);
  if (FAILED(hr)) return ReportComError(this, hr, u"GetPos", u"_Recordset::get_AbsolutePosition");
  // These three are negative markers in place of a row number, while real positions start at 1.
  // Each gets its own error code so that the caller can tell them apart, and position is not
  // written.
  if (p == dal::adPosEOF) return ReportError(this, kPosEof, u"GetPos", u"Cursor is after the last record");
  if (p == dal::adPosBOF) return ReportError(this, kPosBof, u"GetPos", u"Cursor is before the first record");
  if (p == dal::adPosUnknown) return ReportError(this, kPosUnknown, u"GetPos", u"Current position of the cursor is unknown");
  *position = static_cast<int>(p);
  return kOk;
}

int CADORs::SetPos(int position, int task, bool* woken) {
  WakeIfAsync(task, woken);
  HRESULT hr = wrapper_->put_AbsolutePosition(position);
  return SUCCEEDED(hr) ? kOk : ReportComError(this, hr, u"SetPos", u"_Recordset::put_AbsolutePosition");
}

// A cursor that cannot count gives -1, which is passed on as success. GetNrTables walks its own
// rowset in that case; walking this one would move the caller's current row.
int CADORs::GetNrRecords(int* count) {
  CADORef keep(this);
  PluginLock::Release();
  long n = 0;
  HRESULT hr = wrapper_->get_RecordCount(&n);
  if (FAILED(hr)) return Report(hr, u"GetNrRecords", u"_Recordset::get_RecordCount()");
  *count = static_cast<int>(n);
  return kOk;
}

int CADORs::GetNrFields(int* count) {
  CADORef keep(this);
  PluginLock::Release();
  _my_Fields fields;
  long n = 0;
  HRESULT hr = wrapper_->Fields(fields);
  if (FAILED(hr)) return Report(hr, u"GetNrFields", u"_Recordset::get_Fields");
  if (FAILED(hr = fields.get_Count(&n))) return Report(hr, u"GetNrFields", u"Fields::get_Count");
  *count = static_cast<int>(n);
  return kOk;
}

// The index starts at 0, as in ADO's Fields. One out of range shows up as a failing get_Item.
int CADORs::GetFieldName(int index, std::u16string& out) {
  CADORef keep(this);
  PluginLock::Release();
  _my_Fields fields;
  _my_Field field;
  HRESULT hr = wrapper_->Fields(fields);
  if (FAILED(hr)) return Report(hr, u"GetFieldName", u"_Recordset::get_Fields");
  if (FAILED(hr = fields.get_Item(com::Variant::I4(index), field))) return Report(hr, u"GetFieldName", u"Fields::get_Item()");
  com::Bstr name;
  if (FAILED(hr = field.get_Name(name.Put()))) return Report(hr, u"GetFieldName", u"Field::get_Name()");
  out = name.View();
  return kOk;
}

// Finds a field for ReadValue, Set and SetSpecial. COM failures go through Report, so the lock is
// held by the time an error returns and callers can pass the code straight on.
int CADORs::FieldOf(const std::u16string& field, _my_Field& out, const char16_t* label) {
  com::Variant key;
  StringToIndexVariant(field, key);
  _my_Fields fields;
  HRESULT hr = wrapper_->Fields(fields);
  if (FAILED(hr)) return Report(hr, label, u"_Recordset::get_Fields()");
  if (FAILED(hr = fields.get_Item(key, out))) return Report(hr, label, u"_Recordset::get_Item()");
  return kOk;
}

// Serves Get with the lock held, and GetFirst and SaveField without it, so it does not release the
// lock itself. A failed conversion can return without the lock, which is why the latter two check
// for it.
int CADORs::ReadValue(const std::u16string& field, std::u16string& out, const char16_t* label) {
  if (!wrapper_) return ReportError(this, kNotInitialised, label, u"(Internal Error) Object is not initialized");
  if (!Tracing()) {
    // Untraced, the value comes from the current row without the field
    // objects; a failure is left to the traced path, which reports it.
    com::Variant key, v;
    StringToIndexVariant(field, key);
    if (wrapper_->GetInterface()->ReadCurrent(key, &v)) {
      // The traced path creates two wrapper objects, so the numbering is advanced by two here to
      // stay the same on both paths.
      SkipSerials(2);   // the field and its collection
      return dbplugVariantToString(v, out);
    }
  }
  _my_Field f;
  int rc = FieldOf(field, f, label);
  if (rc != kOk) return rc;
  com::Variant v;
  HRESULT hr = f.get_Value(&v);
  if (FAILED(hr)) return Report(hr, label, u"Field::get_Value()");
  return dbplugVariantToString(v, out);
}

int CADORs::Get(const std::u16string& field, std::u16string& out) { return ReadValue(field, out, u"Get"); }

// Reads the whole value once and hands it out in pieces of at most 127 characters, the rest
// through GetMore. A value of 300 comes as 127, 127 and 46; the GetMore after that returns
// kTooLong, which marks the end.
int CADORs::GetFirst(const std::u16string& field, std::u16string& out) {
  CADORef keep(this);
  PluginLock::Release();
  std::u16string whole;
  int rc = ReadValue(field, whole, u"Get");
  if (rc != kOk) {
    if (!PluginLock::Held()) PluginLock::Take();
    return rc;
  }
  longValue_ = std::make_unique<std::u16string>(std::move(whole));
  delivered_ = std::min<std::size_t>(127, longValue_->size());
  out = longValue_->substr(0, delivered_);
  return kOk;
}

int CADORs::GetMore(std::u16string& out) {
  if (!longValue_) return kNoCurrent;
  // Also true directly after GetFirst when the value had 127 characters or fewer, an empty one
  // included.
  if (delivered_ >= longValue_->size()) return kTooLong;
  std::size_t n = std::min<std::size_t>(127, longValue_->size() - delivered_);
  out = longValue_->substr(delivered_, n);
  delivered_ += n;
  // Released last, so that success leaves the lock as GetFirst does while both errors above return
  // with it held.
  PluginLock::Release();
  return kOk;
}

// Writes one field of the current row. The caller's vt counts only if typed is set; otherwise the
// field's own type is asked and replaces it.
int CADORs::Set(const std::u16string& field, const std::u16string& value, bool typed, VARTYPE vt) {
  CADORef keep(this);
  PluginLock::Release();
  _my_Field f;
  int rc = FieldOf(field, f, u"Set");
  if (rc != kOk) return rc;
  com::Variant v;
  if (!typed) {
    long type = 0;
    HRESULT hr = f.get_Type(&type);
    if (FAILED(hr)) return Report(hr, u"Set", u"Field::get_Type()");
    vt = DataTypeToVarType(type);
  }
  if ((rc = StringToVariant(value, vt, v)) != kOk) {
    // The conversion may return without the lock, but an error has to leave here with it.
    if (!PluginLock::Held()) PluginLock::Take();
    return rc;
  }
  HRESULT hr = f.put_Value(v);
  return SUCCEEDED(hr) ? kOk : Report(hr, u"Set", u"Field::put_Value()");
}

int CADORs::SetSpecial(const std::u16string& field, const std::u16string& special) {
  CADORef keep(this);
  PluginLock::Release();
  com::Variant v;
  // The words must match exactly, in capitals. EMPTY leaves v as constructed, and any other word
  // is refused before the field is looked up.
  if (special == u"NULL") {
    v.vt = VT_NULL;
  } else if (special != u"EMPTY") {
    PluginLock::Take();
    return ReportError(this, kUnsupported, u"SetSpecial", u"%s is not a recognized special value", special.c_str());
  }
  _my_Field f;
  int rc = FieldOf(field, f, u"SetSpecial");
  if (rc != kOk) return rc;
  HRESULT hr = f.put_Value(v);
  return SUCCEEDED(hr) ? kOk : Report(hr, u"SetSpecial", u"Field::put_Value()");
}

// Adds a blank row if no fields are given, otherwise one filled from two parallel lists. values
// needs an entry for every entry of fields.
int CADORs::AddRecord(const std::vector<std::u16string>& fields, const std::vector<std::u16string>& values, int task,
                      bool* woken) {
  CADORef keep(this);
  if (fields.empty()) {
    PluginLock::Release();
    WakeIfAsync(task, woken);
    HRESULT hr = wrapper_->AddNew(nullptr, nullptr);
    return SUCCEEDED(hr) ? kOk : Report(hr, u"AddRecord", u"_Recordset::AddNew()");
  }
  _my_Fields all;
  HRESULT hr = wrapper_->Fields(all);
  if (FAILED(hr)) return ReportComError(this, hr, u"Set", u"_Recordset::get_Fields()");
  std::vector<com::Variant> keys, vals;
  // Fields and values are all resolved with the lock held and before the task is woken, so a bad
  // name or value returns an error with no row started.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    com::Variant key;
    StringToIndexVariant(fields[i], key);
    _my_Field f;
    if (FAILED(hr = all.get_Item(key, f))) return ReportComError(this, hr, u"AddRecord", u"Fields::get_Item()");
    long type = 0;
    if (FAILED(hr = f.get_Type(&type))) return ReportComError(this, hr, u"MakeVariantForField", u"Field::get_Type()");
    com::Variant v;
    int rc = StringToVariant(values[i], DataTypeToVarType(type), v);
    if (rc != kOk) return rc;
    keys.push_back(key);
    vals.push_back(v);
  }
  PluginLock::Release();
  WakeIfAsync(task, woken);
  hr = wrapper_->AddNew(&keys, &vals);
  return SUCCEEDED(hr) ? kOk : Report(hr, u"AddRecord", u"_Recordset::AddNew()");
}

int CADORs::SaveField(const std::u16string& file, const std::u16string& field) {
  CADORef keep(this);
  PluginLock::Release();
  std::u16string text;
  int rc = ReadValue(field, text, u"Get");
  if (rc != kOk) {
    if (!PluginLock::Held()) PluginLock::Take();
    return rc;
  }
  std::string bytes;
  bytes.reserve(text.size() * 2);
  // Low byte first, so the file gets UTF-16 little-endian on any machine: A (U+0041) is written as
  // 41 00 and the euro sign (U+20AC) as AC 20. No byte order mark is added here.
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  const std::string path = ScriptFilePath(file);
  if (AppendWhole(path, bytes)) return kOk;
  // errno is read before the lock is taken, because taking it could overwrite the value.
  const std::u16string why = plat::Utf8ToU16(plat::WinErrorText(plat::ErrnoToWin(errno)));
  PluginLock::Take();
  return ReportError(this, kComError, u"SaveField", u"The field could not be written to %s: %s",
                     plat::Utf8ToU16(path).c_str(), why.c_str());
}

int CADORs::DeleteRecord(int affect, int task, bool* woken) {
  CADORef keep(this);
  PluginLock::Release();
  WakeIfAsync(task, woken);
  HRESULT hr = wrapper_->Delete(affect);
  return SUCCEEDED(hr) ? kOk : Report(hr, u"DeleteRecord", u"_Recordset::Delete()");
}

int CADORs::Update(int task, bool* woken) {
  CADORef keep(this);
  PluginLock::Release();
  long mode = 0;
  HRESULT hr = wrapper_->get_EditMode(&mode);
  if (FAILED(hr)) return Report(hr, u"_Recordset::Update", u"get_EditMode");
  // With no edit pending there is nothing to send, so this succeeds at once without waking the
  // task early. The lock stays released, as after a real update.
  if (mode == dal::adEditNone) return kOk;
  WakeIfAsync(task, woken);
  hr = wrapper_->Update();
  return SUCCEEDED(hr) ? kOk : Report(hr, u"Update", u"_Recordset::Update()");
}

int CADORs::UpdateBatch(const std::u16string* affect, int task, bool* woken) {
  CADORef keep(this);
  PluginLock::Release();
  WakeIfAsync(task, woken);
  // 3 is ADO's adAffectAll, so a call without an argument covers the whole batch. CancelBatch uses
  // the same default.
  HRESULT hr = wrapper_->UpdateBatch(affect ? ArgInt(*affect) : 3);
  return SUCCEEDED(hr) ? kOk : Report(hr, u"UpdateBatch", u"_Recordset::UpdateBatch()");
}

int CADORs::CancelBatch(const std::u16string* affect, int task, bool* woken) {
  CADORef keep(this);
  PluginLock::Release();
  WakeIfAsync(task, woken);
  HRESULT hr = wrapper_->CancelBatch(affect ? ArgInt(*affect) : 3);
  return SUCCEEDED(hr) ? kOk : Report(hr, u"CancelBatch", u"_Recordset::CancelBatch()");
}

int CADORs::CancelUpdate() {
  CADORef keep(this);
  PluginLock::Release();
  HRESULT hr = wrapper_->CancelUpdate();
  return SUCCEEDED(hr) ? kOk : Report(hr, u"CancelUpdate", u"_Recordset::CancelUpdate()");
}

// Can get in while another task's Open is waiting, because Open gives up the lock for its call.
int CADORs::Cancel() {
  CADORef keep(this);
  PluginLock::Release();
  HRESULT hr = wrapper_->Cancel();
  return SUCCEEDED(hr) ? kOk : Report(hr, u"Cancel", u"_Recordset::Cancel()");
}

// Lends the pointer without adding a reference; it is null while no connection is attached.
int CADORs::GetConn(CADOConn** out) {
  *out = conn_;
  return kOk;
}

int CADORs::CanBeClosed(int task, bool ignoreOwnRecordsets) {
  // busy_ is set while Open or OpenCmd waits without the lock, which is when another task can ask
  // for a close.
  if (busy_) return ReportError(this, kCannotClose, u"CanBeClosed", u"Recordset '%s' cannot be closed because it is busy.", name_.c_str());
  return CADO::CanBeClosed(task, ignoreOwnRecordsets);
}

int CADORs::LogErrorsCollection() {
  if (!conn_) return kRegistryNotInitialised;
  com::Variant src;
  std::u16string text;
  // Each step runs only if the one before it worked. A failure just changes the logged line; the
  // connection's errors are still collected below.
  if (wrapper_ && SUCCEEDED(wrapper_->get_Source(&src)) && dbplugVariantToString(src, text) == kOk)
    LogLine(u"Source = " + text);
  else
    LogLine(u"Source = [cannot convert variant to string]");
  // The reference behind conn_ keeps even a destroyed connection in memory, so its flag can be
  // asked; its error collection is then left alone.
  return conn_->destroyed() ? kOk : conn_->LogErrorsCollection();
}

// Cancels a waiting Open, then closes the rows while the connection is still referenced, and gives
// up the connection last.
void CADORs::Shutdown() {
  if (wrapper_ && busy_) wrapper_->Cancel();
  CloseData();
  Disconnect();
}

// Touches nothing but the wrapper, so DestroyByWorker can run it on a worker after Disconnect has
// already happened.
void CADORs::CloseData() {
  if (wrapper_) wrapper_->Close();
}

void CADORs::Disconnect() {
  if (conn_) {
    // The count goes down while the reference still guarantees that the connection exists.
    // Clearing conn_ makes a second call give back nothing twice.
    conn_->DecRsCount(owner_);
    conn_->Release();
    conn_ = nullptr;
  }
  DelBkMap();
  longValue_.reset();
}

// Destroys a recordset but leaves the close, which may wait on the database, to the connection's
// worker. With no connection, a call in progress or tracing on, it is destroyed here in the
// ordinary way.
void CADORs::DestroyByWorker(CADORs* rs) {
  CADOConn* conn = rs->conn_;
  if (!conn || rs->busy_ || Tracing()) {
    Destroy(rs);
    return;
  }
  // The connection, and so its worker, is held until the work is queued,
  // last: the caller's references go before the worker's.
  CADORef keepConn(conn);
  // Done on the calling thread, so that the connection's recordset count is already down and the
  // present tasks have been told to forget rs before the slow part starts.
  rs->MarkDestroyed();
  rs->Disconnect();
  for (CPYMTask* t : g_state.tasks->Present()) t->Forget(rs);
  // The release comes last, because closing still needs the object.
  auto close = [rs] {
    rs->CloseData();
    rs->Release();
  };
  // If the job is not accepted, it runs on this thread, so the close and the release happen either
  // way.
  if (!g_state.workers.Post(conn, close)) close();
}

int CADORs::SetNullStr(const std::u16string& text) {
  // 15 characters are still accepted, 16 are refused.
  if (text.size() > 15)
    return ReportPlainError(kTooLong, u"SetNullStr", u"String is longer than the maximum allowed size of %d chars", 15);
  {
    // The text has its own mutex, which is given up at the end of this block, before the plugin
    // lock is released.
    std::lock_guard<std::mutex> g(g_state.nullMu);
    g_state.nullText = text;
  }
  PluginLock::Release();
  return kOk;
}

}  // namespace dbp
