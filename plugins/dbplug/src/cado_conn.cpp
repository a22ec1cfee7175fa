/*
 * Runs a database connection for scripts: opening, transactions, commands without results, table
 * listing, properties, diagnostics and shutdown. Methods that wait on the database start with the
 * plugin lock held, keep a reference to the object, drop the lock for the call and take it again
 * before reporting a failure. An error therefore comes back with the lock held, while success
 * after such a call comes back without it. Init must have made the wrapper first; Open does that
 * itself if needed. The opening_ flag and two recordset counts tell CanBeClosed when to refuse,
 * and errors_ keeps the records last copied from the driver.
 */
#include "name_tables.h"
#include "objects.h"
#include "platform/text.h"
#include "reports.h"
#include "runtime_link.h"
#include "values.h"

namespace dbp {

namespace {

// The position of a name is its case number in GetProperty and SetProperty, and both pass the
// length 12 by hand. Inserting or reordering names without renumbering the cases would make one
// property read or write another.
const char16_t* const kConnProperties[] = {u"CONNECTIONSTRING", u"COMMANDTIMEOUT", u"CONNECTIONTIMEOUT", u"VERSION",
                                           u"DEFAULTDATABASE", u"ISOLATIONLEVEL", u"ATTRIBUTES", u"CURSORLOCATION",
                                           u"MODE", u"PROVIDER", u"STATE", u"PROPERTIES"};

// Options as passed to the database: the asynchronous bits go, the call is
// always made on the calling thread.
long Synchronous(long options, long whenNothingLeft) {
  // -1 has every bit set, so masking would turn it into a different number; it and 0 pass through
  // untouched.
  if (options == -1 || options == 0) return options;
  // Clears 0x10, 0x20 and 0x40. 0x11 becomes 0x01; 0x10 alone leaves nothing, and the caller's
  // whenNothingLeft is returned in place of 0.
  options &= ~0x70L;
  return options ? options : whenNothingLeft;
}

// Still registered for the task after the lock was taken again?
bool Registered(int task, CADO* obj, int kind) {
  CPYMTask* t = nullptr;
  // A task that can no longer be looked up counts as not registered.
  if (g_state.tasks->GetPYMTask(task, &t) != kOk) return false;
  CADOMap* priv = kind == CADO::kConnection ? t->GetConnMap() : t->GetRsMap();
  CADOMap* pub = kind == CADO::kConnection ? g_state.publicConns.get() : g_state.publicRs.get();
  CADO* found = nullptr;
  // The public map is asked only if the task's private one lacks the name, so a private object
  // hides a public one of the same name.
  if (priv->Find(obj->name(), &found) != kOk && pub->Find(obj->name(), &found) != kOk) return false;
  // A different object may have been registered under this name while the lock was away, so the
  // pointer has to match and not just the name.
  return found == obj;
}

}  // namespace

bool StillRegistered(int task, CADO* obj) { return Registered(task, obj, obj->GetKind()); }

long SynchronousOptions(long options, long whenNothingLeft) { return Synchronous(options, whenNothingLeft); }

// Only the input is converted to capitals, so the table entries must already be in capitals. With
// the connection table, "State" becomes STATE and gives 10.
int GetPropertyEnum(const std::u16string& name, const char16_t* const* table, int count) {
  std::u16string upper = plat::U16Upper(name);
  for (int i = 0; i < count; ++i)
    if (upper == table[i]) return i;
  return kNoProperty;
}

// Reads the provider property if read is set and otherwise writes *write, which must then not be
// null. There is no lock handling in here, so callers that released the plugin lock settle it
// afterwards.
int ProviderProperty(_my_ADO& object, const std::u16string& name, std::u16string* read, const std::u16string* write,
                     CADO* reporter, const char16_t* label) {
  _my_Properties props;
  HRESULT hr = object.Properties(props);
  if (FAILED(hr)) return ReportComError(reporter, hr, label, u"_ADO::get_Properties");
  _my_Property prop;
  hr = props.get_Item(com::Variant::Str(name), prop);
  if (FAILED(hr)) return ReportComError(reporter, hr, label, u"_ADO::get_Item");
  if (read) {
    com::Variant v;
    hr = prop.get_Value(&v);
    if (FAILED(hr)) return ReportComError(reporter, hr, label, u"_ADO::get_Value");
    return dbplugVariantToString(v, *read);
  }
  // The new value arrives as text, so the property's own data type is asked first and decides
  // which variant type the text is converted to. If the conversion fails, the property is left
  // unchanged.
  long type = 0;
  hr = prop.get_Type(&type);
  if (FAILED(hr)) return ReportComError(reporter, hr, label, u"_ADO::get_Type");
  com::Variant v;
  int rc = StringToVariant(*write, DataTypeToVarType(type), v);
  if (rc != kOk) return rc;
  hr = prop.put_Value(v);
  if (FAILED(hr)) return ReportComError(reporter, hr, label, u"_ADO::put_Value");
  return kOk;
}

int CADOConn::Init(const std::u16string& name, bool isPublic, int owner) {
  if (wrapper_) return ReportError(this, kNotInitialised, u"Init", u"object cannot be created twice");
  // The base class goes first: if it refuses, wrapper_ is still null and a later Init is not
  // turned away as a second creation.
  int rc = CADO::Init(name, isPublic, owner);
  if (rc != kOk) return rc;
  wrapper_ = std::make_unique<_my_Connection>();
  wrapper_->NoteCreated();
  // Detach gives up the reference obtained from Make, so the wrapper becomes its owner.
  wrapper_->SetInterface(dal::Make<dal::Connection>().Detach());
  // Each connection gets a companion command with the same visibility and owner, named with a
  // leading underscore: connection db gets _db. Shutdown rebuilds this name to find it, so the two
  // places must agree.
  return CADOCmd::New(u"_" + name, isPublic, owner);
}

// Opens the connection, creating the object first if Init has not run. The wait happens without
// the plugin lock, so other tasks can act on this object meanwhile; the code after a failure
// allows for that.
int CADOConn::Open(const std::u16string& name, bool isPublic, const std::u16string& connection,
                   const std::u16string& mode, const std::u16string& user, const std::u16string& password,
                   const std::u16string& options, const std::u16string* extra, int task, bool* woken) {
  opening_ = false;
  errors_.clear();
  if (!wrapper_) {
    int rc = Init(name, isPublic, task);
    if (rc != kOk) return rc;
  }
  long m = ArgInt(mode);
  // ADO accepts a new mode only while the connection is closed, so this has to come before Open.
  HRESULT hr = wrapper_->put_Mode(m);
  if (FAILED(hr)) return ReportComError(this, hr, u"Open", u"_Connection::put_mode(%d)", static_cast<int>(m));
  std::u16string text = connection + (extra ? *extra : u"");
  com::Bstr u(user), p(password), cs(text);
  long opts = ArgInt(options);
  // Records that the script asked for an asynchronous open before that bit is stripped below.
  if (opts == 16) SetAsync(kAsyncRequested);
  else ClrAsync(kAsyncRequested);
  CADORef keep(this);
  PluginLock::Release();
  WakeIfAsync(task, woken);
  // An input of 16 is reduced to nothing and comes back as -1. A plain 0 passes through
  // Synchronous unchanged, so the next line turns it into -1 too.
  opts = Synchronous(opts, -1);
  if (opts == 0) opts = -1;
  // While this is set, CanBeClosed refuses, GetProperty answers STATE without calling the
  // connection, and Shutdown cancels the waiting call.
  opening_ = true;
  hr = wrapper_->Open(cs.Get(), u.Get(), p.Get(), opts);
  opening_ = false;
  if (SUCCEEDED(hr)) return kOk;
  PluginLock::Take();
  // The object may have been destroyed or replaced in the maps during the wait. Then nothing is
  // reported on it and its flags are left alone; only the code goes back.
  if (destroyed() || !Registered(task, this, kConnection)) return kComError;
  ReportComError(this, hr, u"Open", u"_Connection::Open()");
  ClrAsync(kAsyncRequested);
  return kComError;
}

// Shared body of StartTrans, Commit and Rollback. The member pointer selects the wrapper call,
// while label and what only name it in an error report.
int CADOConn::Transaction(const char16_t* label, const char16_t* what, int task, bool* woken,
                          HRESULT (_my_Connection::*member)()) {
  if (!wrapper_) return ReportError(this, kRegistryNotInitialised, label, u"(Internal Error) object is not initialized");
  CADORef keep(this);
  PluginLock::Release();
  WakeIfAsync(task, woken);
  HRESULT hr = (wrapper_.get()->*member)();
  if (SUCCEEDED(hr)) return kOk;
  PluginLock::Take();
  return ReportComError(this, hr, label, what);
}

int CADOConn::StartTrans(int task, bool* woken) {
  return Transaction(u"StartTrans", u"_Connection::BeginTrans()", task, woken, &_my_Connection::BeginTrans);
}
int CADOConn::Commit(int task, bool* woken) {
  return Transaction(u"Commit", u"CommitTrans", task, woken, &_my_Connection::CommitTrans);
}
int CADOConn::Rollback(int task, bool* woken) {
  return Transaction(u"Rollback", u"_Connection::RollbackTrans()", task, woken, &_my_Connection::RollbackTrans);
}

// Keeps two counts, one for the connection's owner and one for all other tasks, because
// CanBeClosed may overlook the first but not the second. DecRsCount must be given the same task,
// or the wrong count shrinks.
int CADOConn::IncRsCount(int task) {
  int& n = task == owner_ ? own_ : other_;
  // The largest int is refused before the increment, which would otherwise overflow.
  if (n == 2147483647)
    return ReportError(this, kMaxRecordsets, u"IncRsCount",
                       u"internal count of Recordsets created from this Connection has exceeded its maximum count of %d",
                       n);
  ++n;
  return kOk;
}

int CADOConn::DecRsCount(int task) {
  int& n = task == owner_ ? own_ : other_;
  // A surplus decrement stops at zero, so the count cannot turn negative and cancel out a
  // recordset opened later.
  if (n > 0) --n;
  return kOk;
}

int CADOConn::CanBeClosed(int task, bool ignoreOwnRecordsets) {
  // Recordsets of other tasks block the close in any case, the owner's own only without
  // ignoreOwnRecordsets. With own_ 2 and other_ 0 the flag lets the close pass this test; with
  // other_ 1 it is refused and the message says 3.
  if ((!ignoreOwnRecordsets && own_ > 0) || other_ > 0)
    return ReportError(this, kHasRecordsets, u"Close", u"Connection '%s' cannot be closed because it has %d open Recordsets",
                       name_.c_str(), own_ + other_);
  // Open waits without the lock, so another task can get here while it is still going on.
  if (opening_)
    return ReportError(this, kCannotClose, u"CanBeClosed",
                       u"Connection '%s' cannot be closed because it is not in the Open state.", name_.c_str());
  return CADO::CanBeClosed(task, ignoreOwnRecordsets);
}

// Copies the driver's error collection into errors_, logging each entry, then empties it so that
// the next call does not pick up the same errors. A partial read still replaces errors_, but
// returns kComError.
int CADOConn::LogErrorsCollection() {
  if (!wrapper_) return kRegistryNotInitialised;
  _my_Errors errs;
  HRESULT hr = wrapper_->Errors(errs);
  if (FAILED(hr)) return kComError;
  long count = 0;
  if (FAILED(errs.get_Count(&count))) return kComError;
  std::vector<dal::ErrorRecord> records(static_cast<std::size_t>(count));
  int rc = kOk;
  for (long i = 0; i < count; ++i) {
    _my_Error e;
    if (FAILED(errs.get_Item(com::Variant::I4(i), e))) {
      rc = kComError;
      // Drops the slots that were not filled: with a count of 3 and a failure at index 2, records
      // 0 and 1 remain.
      records.resize(static_cast<std::size_t>(i));
      break;
    }
    LogLine(plat::FormatW(u"\tError %d", static_cast<int>(i)));
    DumpAdoError(e.GetInterface(), &records[static_cast<std::size_t>(i)]);
  }
  errors_ = std::move(records);
  if (FAILED(errs.Clear())) rc = kComError;
  return rc;
}

int CADOConn::GetNrTables(int* count) {
  errors_.clear();
  if (!wrapper_) return ReportError(this, kRegistryNotInitialised, u"GetNrTables", u"(Internal Error) object not initialized");
  CADORef keep(this);
  PluginLock::Release();
  _my_Recordset15 schema;
  HRESULT hr = wrapper_->OpenSchema(dal::adSchemaTables, schema);
  if (FAILED(hr)) {
    PluginLock::Take();
    return ReportComError(this, hr, u"GetNrTables", u"_Connection::OpenSchema()");
  }
  long n = 0;
  hr = schema.get_RecordCount(&n);
  if (FAILED(hr)) {
    // The rowset is closed before the lock is taken, so other tasks do not have to wait for the
    // database.
    schema.Close();
    PluginLock::Take();
    return ReportComError(this, hr, u"GetNrTables", u"_Connection::get_RecordCount()");
  }
  // ADO gives -1 when the cursor cannot tell its row count, so the rows are walked instead.
  // Without rows EOF is true at once and n stays 0. A failing get_EOF also ends the walk, with the
  // count reached so far.
  if (n == -1) {
    n = 0;
    schema.MoveFirst();
    VARIANT_BOOL eof = VARIANT_FALSE;
    while (SUCCEEDED(schema.get_EOF(&eof)) && !eof) {
      ++n;
      schema.MoveNext();
    }
  }
  hr = schema.Close();
  if (FAILED(hr)) {
    PluginLock::Take();
    return ReportComError(this, hr, u"GetNrTables", u"_Recordset::Release()");
  }
  *count = static_cast<int>(n);
  return kOk;
}

// The index starts at 0. Each call opens the schema rowset anew and steps to the row, so index 2
// takes two MoveNext calls and lands on the third entry.
int CADOConn::GetTableName(int index, std::u16string& out) {
  errors_.clear();
  if (!wrapper_) return ReportError(this, kRegistryNotInitialised, u"GetTableName", u"(Internal Error) called on a closed object");
  if (index < 0) return ReportError(this, kBadTableIndex, u"GetTableName", u"%d is an invalid table index", index);
  CADORef keep(this);
  PluginLock::Release();
  _my_Recordset15 schema;
  HRESULT hr = wrapper_->OpenSchema(dal::adSchemaTables, schema);
  if (FAILED(hr)) {
    PluginLock::Take();
    return ReportComError(this, hr, u"GetTableName", u"_Connection::OpenSchema()");
  }
  schema.MoveFirst();
  VARIANT_BOOL eof = VARIANT_FALSE;
  for (int i = 0; i < index && SUCCEEDED(schema.get_EOF(&eof)) && !eof; ++i) schema.MoveNext();
  // The loop tests EOF before each step, so the position after the last step is still unchecked,
  // and for index 0 nothing has been asked yet. With 5 entries, index 5 makes five steps and is
  // caught here.
  schema.get_EOF(&eof);
  if (eof) {
    schema.Close();
    PluginLock::Take();
    return ReportError(this, kNoTable, u"GetTableName", u"Table %d not found in Connection %s", index, name_.c_str());
  }
  _my_Fields fields;
  _my_Field field;
  com::Variant v;
  hr = schema.Fields(fields);
  if (SUCCEEDED(hr)) hr = fields.get_Item(com::Variant::Str(u"TABLE_NAME"), field);
  if (SUCCEEDED(hr)) hr = field.get_Value(&v);
  // Closed before hr is examined, so both outcomes give up the rowset; a value that was read is
  // already in v.
  schema.Close();
  if (FAILED(hr)) {
    PluginLock::Take();
    return ReportComError(this, hr, u"GetTableName", u"Fields::get_Item()");
  }
  // bstrVal may be read only when the type is VT_BSTR. A null name, for instance, arrives as
  // VT_NULL and is reported.
  if (v.vt != VT_BSTR) {
    PluginLock::Take();
    return ReportError(this, kUnexpectedType, u"GetTableName",
                       u"_Connection returned a VARIANT of unexpected type %d from Field::get_Value()", static_cast<int>(v.vt));
  }
  out = com::BstrView(v.bstrVal);
  return kOk;
}

int CADOConn::ExecCmdNoRs(const std::u16string& text, int options, int task, bool* woken) {
  if (!wrapper_) return ReportError(this, kRegistryNotInitialised, u"ExecCmdNoRs", u"(Internal Error) called on uninitalized object");
  com::Bstr t(text);
  // 0x80 tells ADO to produce no records, which fits the null recordset passed below. It replaces
  // -1 because or-ing a bit into -1 changes nothing. An input of 0x11 becomes 0x91 here and 0x81
  // after Synchronous.
  long opts = options == -1 ? 0x80 : options | 0x80;
  if (opts & 0x10) SetAsync(kAsyncRequested);
  else ClrAsync(kAsyncRequested);
  CADORef keep(this);
  PluginLock::Release();
  WakeIfAsync(task, woken);
  opts = Synchronous(opts, -1);
  HRESULT hr = wrapper_->Execute(t.Get(), opts, nullptr);
  if (SUCCEEDED(hr)) return kOk;
  PluginLock::Take();
  return ReportComError(this, hr, u"ExecCmdNoRs", u"_Connection::Execute()");
}

// Delivers each value as text, numbers in decimal. An unknown name returns kNoProperty without a
// report.
int CADOConn::GetProperty(const std::u16string& name, std::u16string& out, const std::u16string* extra) {
  int which = GetPropertyEnum(name, kConnProperties, 12);
  if (which == kNoProperty) return kNoProperty;
  // During an open the answer comes from the flag, with the lock still held and no call on the
  // connection. 2 is ADO's adStateConnecting.
  if (which == 10 && opening_) {
    out = u"2";
    return kOk;
  }
  if (which == 11 && !extra) return ReportError(this, kArgCount, u"CADOConn::GetProperty", u"invalid number of arguments, expected 3");
  CADORef keep(this);
  PluginLock::Release();
  _my_Connection& c = *wrapper_;
  HRESULT hr = S_OK;
  long n = 0;
  com::Bstr s;
  const char16_t* what = u"";
  bool text = false;
  switch (which) {
    case 0: hr = c.get_ConnectionString(s.Put()); what = u"get_ConnectionString"; text = true; break;
    case 1: hr = c.get_CommandTimeout(&n); what = u"get_CommandTimeout"; break;
    case 2: hr = c.get_ConnectionTimeout(&n); what = u"get_ConnectionTimeout"; break;
    case 3: hr = c.get_Version(s.Put()); what = u"get_Version"; text = true; break;
    case 4: hr = c.get_DefaultDatabase(s.Put()); what = u"get_DefaultDatabase"; text = true; break;
    case 5: hr = c.get_IsolationLevel(&n); what = u"get_IsolationLevel"; break;
    case 6: hr = c.get_Attributes(&n); what = u"get_Attributes"; break;
    case 7: hr = c.get_CursorLocation(&n); what = u"get_CursorLocation"; break;
    case 8: hr = c.get_Mode(&n); what = u"get_Mode"; break;
    case 9: hr = c.get_Provider(s.Put()); what = u"get_Provider"; text = true; break;
    case 10: hr = c.get_State(&n); what = u"get_State"; break;
    // Only 11, PROPERTIES, gets here: the other indexes have cases and kNoProperty has already
    // left. The check before the lock was released guarantees that extra is set.
    default: {
      int rc = ProviderProperty(c, *extra, &out, nullptr, this, u"CADOConn::GetProperty");
      // ProviderProperty may return with or without the lock, and an error has to leave here with
      // it, so it is taken only if not held.
      if (rc != kOk && !PluginLock::Held()) PluginLock::Take();
      return rc;
    }
  }
  if (FAILED(hr)) {
    PluginLock::Take();
    return ReportComError(this, hr, u"CADOConn::GetProperty", what);
  }
  out = text ? std::u16string(s.View()) : Decimal(n);
  return kOk;
}

int CADOConn::SetProperty(const std::u16string& name, const std::u16string& value, const std::u16string* extra) {
  int which = GetPropertyEnum(name, kConnProperties, 12);
  // VERSION, ATTRIBUTES and STATE cannot be set and are turned down just like unknown names, so
  // the switch has no cases for them.
  if (which == kNoProperty || which == 3 || which == 6 || which == 10) return kNoProperty;
  if (which == 11 && !extra) return ReportError(this, kArgCount, u"CADOConn::SetProperty", u"invalid number of arguments, expected 4");
  CADORef keep(this);
  PluginLock::Release();
  _my_Connection& c = *wrapper_;
  com::Bstr s(value);
  // Parsed whatever the property is, but used only by the numeric cases; the text cases take s.
  long n = ArgInt(value);
  HRESULT hr = S_OK;
  const char16_t* what = u"";
  switch (which) {
    case 0: hr = c.put_ConnectionString(s.Get()); what = u"put_ConnectionString"; break;
    case 1: hr = c.put_CommandTimeout(n); what = u"put_CommandTimeout"; break;
    case 2: hr = c.put_ConnectionTimeout(n); what = u"put_ConnectionTimeout"; break;
    case 4: hr = c.put_DefaultDatabase(s.Get()); what = u"put_DefaultDatabase"; break;
    case 5: hr = c.put_IsolationLevel(n); what = u"put_IsolationLevel"; break;
    case 7: hr = c.put_CursorLocation(n); what = u"put_CursorLocation"; break;
    case 8: hr = c.put_Mode(n); what = u"put_Mode"; break;
    case 9: hr = c.put_Provider(s.Get()); what = u"put_Provider"; break;
    // As in GetProperty, only PROPERTIES is left. The null read argument selects writing.
    default: {
      int rc = ProviderProperty(c, *extra, nullptr, &value, this, u"CADOConn::SetProperty");
      if (rc != kOk && !PluginLock::Held()) PluginLock::Take();
      return rc;
    }
  }
  if (FAILED(hr)) {
    PluginLock::Take();
    return ReportComError(this, hr, u"CADOConn::SetProperty", what);
  }
  return kOk;
}

// Logs what it can read about the connection. The getters stand alone, so one that fails costs its
// own line and not the rest. Unlike the property methods, this one does not release the lock.
int CADOConn::FullDump(int task) {
  if (!wrapper_) return ReportError(this, kRegistryNotInitialised, u"Dump", u"(Internal Error) object is not initialized");
  CADO::Dump();
  LogLine(plat::FormatW(u"Nr of recordsets open to the owner of this connection = %d", own_));
  LogLine(plat::FormatW(u"Nr of recordsets open to tasks that aren't the owner of this connection = %d", other_));
  _my_Connection& c = *wrapper_;
  long n = 0;
  com::Bstr s;
  if (SUCCEEDED(c.get_Attributes(&n))) {
    auto a = FlagsOf(Flags::TransactionAttributes, n);
    LogLine(a ? u"Attributes = " + *a : u"Attributes = [unable to convert to string]");
  }
  if (SUCCEEDED(c.get_CommandTimeout(&n))) LogLine(plat::FormatW(u"CommandTimout = %d seconds", static_cast<int>(n)));
  if (SUCCEEDED(c.get_ConnectionString(s.Put()))) LogLine(u"ConnectionString = " + std::u16string(s.View()));
  if (SUCCEEDED(c.get_ConnectionTimeout(&n))) LogLine(plat::FormatW(u"ConnectTimeout = %d seconds", static_cast<int>(n)));
  if (SUCCEEDED(c.get_CursorLocation(&n))) LogLine(std::u16string(u"CursorLocationEnum = ") + NameOf(Names::CursorLocation, n));
  if (SUCCEEDED(c.get_DefaultDatabase(s.Put()))) LogLine(u"Default Database = " + std::u16string(s.View()));
  // Has a side effect: it replaces errors_ and empties the driver's collection.
  LogErrorsCollection();
  if (SUCCEEDED(c.get_IsolationLevel(&n))) {
    auto a = FlagsOf(Flags::IsolationLevel, n);
    LogLine(a ? u"Isolation Level = " + *a : u"Isolation Level = [unable to convert to string]");
  }
  if (SUCCEEDED(c.get_Mode(&n))) LogLine(std::u16string(u"Connect Mode= ") + NameOf(Names::ConnectMode, n));
  if (SUCCEEDED(c.get_Provider(s.Put()))) LogLine(u"Provider = " + std::u16string(s.View()));
  if (SUCCEEDED(c.get_State(&n))) {
    auto a = FlagsOf(Flags::ObjectState, n);
    LogLine(u"Object state = " + a.value_or(u""));
  }
  if (SUCCEEDED(c.get_Version(s.Put()))) LogLine(u"Version = " + std::u16string(s.View()));
  // This call on the raw interface hands over a reference, so it has to be released here.
  dal::Properties* props = nullptr;
  if (SUCCEEDED(c->get_Properties(&props))) {
    DumpProperties(props);
    props->Release();
  }
  LogLine(u"*** Command Properties ***");
  CPYMTask* t = nullptr;
  CADOCmd* cmd = nullptr;
  // Continues with the task's current command, which need not be this connection's companion.
  // Having no such command still counts as success.
  if (g_state.tasks->GetPYMTask(task, &t) == kOk && (cmd = t->CurrCmd())) return cmd->FullDump();
  return kOk;
}

void CADOConn::Shutdown() {
  errors_.clear();
  if (!wrapper_) return;
  // An Open still waiting on another thread is cancelled before the state is asked.
  if (opening_) wrapper_->Cancel();
  long state = 0;
  // ADO fails a Close on a closed connection, hence the state check. If the state cannot be read,
  // Close is skipped.
  if (SUCCEEDED(wrapper_->get_State(&state)) && state != dal::adStateClosed) wrapper_->Close();
  // The companion command goes with its connection.
  std::u16string companion = u"_" + name_;
  CADO* found = nullptr;
  // A private connection's companion is looked up in the owner's map first; the public map serves
  // public connections and names not found there. Resetting found after a failed Find makes its
  // value count only on success.
  if (!public_) {
    CPYMTask* t = nullptr;
    if (g_state.tasks->GetPYMTask(owner_, &t) == kOk && t->GetCmdMap()->Find(companion, &found) != kOk) found = nullptr;
  }
  if (!found && g_state.publicCmds->Find(companion, &found) != kOk) found = nullptr;
  if (found) CloseCommand(static_cast<CADOCmd*>(found), owner_);
}

}  // namespace dbp
