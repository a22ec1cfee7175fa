/*
 * Implements the command object of the plugin: creation under a unique name, binding to a task's
 * current connection, running, parameter and property access, dumping and closing. New builds the
 * object and Init registers it in the public or the task's own map and makes it the task's current
 * command; CloseCommand undoes both. Bind attaches the current connection and records it in
 * bound_, which ExecuteCommand and LogErrorsCollection then use. Methods from SetCommand to
 * SetProperty drop PluginLock around their COM calls: when those calls succeed they return with
 * the lock released, while failure paths take it again before reporting.
 */
#include "name_tables.h"
#include "objects.h"
#include "platform/text.h"
#include "reports.h"
#include "runtime_link.h"
#include "values.h"

namespace dbp {

long SynchronousOptions(long options, long whenNothingLeft);

namespace {
// The position of a name here is the case number in the switches of GetProperty and SetProperty,
// so reordering or inserting entries means changing both, along with the length 6 passed to
// GetPropertyEnum. PROPERTIES, at index 5, falls to their default branch.
const char16_t* const kCommandProperties[] = {u"COMMANDTEXT", u"COMMANDTIMEOUT", u"PREPARED",
                                              u"COMMANDTYPE", u"NAME",           u"PROPERTIES"};
}  // namespace

// The scope of the name check depends on visibility. A public name must clash with no private
// command and no public one; a private name is looked up in the task's own map and then among the
// public ones. Two tasks may therefore each have a private command of the same name.
int CADOCmd::New(const std::u16string& name, bool isPublic, int task) {
  CPYMTask* t = nullptr;
  int rc = g_state.tasks->GetPYMTask(task, &t);
  if (rc != kOk) return rc;
  CADO* found = nullptr;
  if (isPublic) {
    bool exists = false;
    if ((rc = g_state.tasks->PrvCmdExists(name, &exists)) != kOk) return rc;
    if (exists)
      return ReportPlainError(kNameUsed, u"CADOCmd::New",
                              u"A command could not be created with this name because a private command already exists "
                              u"that uses the name");
    rc = g_state.publicCmds->Find(name, &found);
    if (rc == kOk)
      return ReportPlainError(kNameUsed, u"CADOCmd::New",
                              u"A command could not be created with this name because a public command already exists "
                              u"that uses the name");
  } else {
    rc = t->GetCmdMap()->Find(name, &found);
    if (rc == kNotFound) rc = g_state.publicCmds->Find(name, &found);
    if (rc == kOk) return ReportPlainError(kNameUsed, u"CADOCmd::New", u"A command already exists with that name");
  }
  // Here kNotFound is the good outcome: it means the last lookup found the name free. Any other
  // code is a failed lookup and goes back to the caller before anything is allocated.
  if (rc != kNotFound) return rc;
  auto* cmd = new CADOCmd;
  rc = cmd->Init(name, isPublic, task);
  // Init can fail after it has created the wrapper, and a second Init on the same object is
  // refused, so a half-built command is given up rather than retried.
  if (rc != kOk) cmd->Release();
  return rc;
}

// Registration comes last, once the COM object exists and has its name, so a command found through
// a map has a wrapper. The task's current command is set for public commands too, not just for
// private ones.
int CADOCmd::Init(const std::u16string& name, bool isPublic, int task) {
  if (wrapper_) return ReportError(this, kNotInitialised, u"Init", u"object cannot be created twice");
  int rc = CADO::Init(name, isPublic, task);
  if (rc != kOk) return rc;
  wrapper_ = std::make_unique<_my_Command>();
  wrapper_->NoteCreated();
  // Detach hands the new object's reference over to the wrapper, so the temporary smart pointer
  // doesn't release it at the end of the statement.
  wrapper_->SetInterface(dal::Make<dal::Command>().Detach());
  com::Bstr n(name);
  wrapper_->put_Name(n.Get());
  CPYMTask* t = nullptr;
  if ((rc = g_state.tasks->GetPYMTask(task, &t)) != kOk) return rc;
  CADOMap* map = isPublic ? g_state.publicCmds.get() : t->GetCmdMap();
  if ((rc = map->Add(this)) != kOk) return rc;
  if ((rc = t->SetCurrCmd(this)) != kOk) {
    // Takes back the Add above, so that the map doesn't keep an entry for a command whose creation
    // is about to be reported as failed.
    map->DelByString(name);
    return rc;
  }
  return kOk;
}

// Attaches the task's current connection to the command and fails if the task or that connection
// can't be obtained. With releaseFirst the lock is dropped before the COM call and stays dropped
// on success; without it the caller still holds the lock on return.
int CADOCmd::Bind(int task, bool releaseFirst) {
  CPYMTask* t = nullptr;
  int rc = g_state.tasks->GetPYMTask(task, &t);
  if (rc != kOk) return rc;
  CADOConn* conn = nullptr;
  if ((rc = t->GetCurrConn(&conn)) != kOk) return rc;
  // Set before the COM call, so bound_ names the new connection even when attaching it fails.
  bound_ = conn;
  if (releaseFirst) PluginLock::Release();
  HRESULT hr = wrapper_->putref_ActiveConnection(*conn->Wrapper());
  if (FAILED(hr)) {
    // The lock may or may not be held at this point, depending on releaseFirst, so it is taken
    // only when missing.
    if (!PluginLock::Held()) PluginLock::Take();
    return ReportComError(this, hr, u"Bind", u"_Command::put_ActiveConnection()");
  }
  return kOk;
}

// Replaces the command's text and type, first removing the parameters that belonged to the
// previous text. If the parameter collection or its count can't be read, the removal is skipped
// and the text is still set; a failed Delete ends the call with the old text in place.
int CADOCmd::SetCommand(const std::u16string& text, const std::u16string& type) {
  if (!wrapper_) return ReportError(this, kRegistryNotInitialised, u"SetCommand", u"(Internal Error) : %s has not been initialized", TypeName());
  // Holds a reference to this command while the lock is released, since another thread may close
  // it in the meantime. The other methods that release the lock use the same guard.
  CADORef keep(this);
  PluginLock::Release();
  _my_Parameters params;
  long count = 0;
  // Deletes from the last index down, because each deletion shifts the later items. With three
  // parameters it removes 2, 1, 0; counting upwards, removing 0 would turn the old 1 into the new
  // 0 and the loop would skip it.
  if (SUCCEEDED(wrapper_->Parameters(params)) && SUCCEEDED(params.get_Count(&count)))
    for (long i = count - 1; i >= 0; --i) {
      HRESULT hr = params.Delete(com::Variant::I4(i));
      if (FAILED(hr)) {
        PluginLock::Take();
        return ReportComError(this, hr, u"SetCommand", u"Parameters::Delete");
      }
    }
  com::Bstr t(text);
  HRESULT hr = wrapper_->put_CommandText(t.Get());
  const char16_t* what = u"_Command::put_CommandText()";
  if (SUCCEEDED(hr)) {
    hr = wrapper_->put_CommandType(ArgInt(type));
    what = u"_Command::put_CommandType()";
  }
  if (SUCCEEDED(hr)) return kOk;
  PluginLock::Take();
  return ReportComError(this, hr, u"SetCommand", what);
}

int CADOCmd::SetPrepared(const std::u16string& value) {
  CADORef keep(this);
  PluginLock::Release();
  // COM's VARIANT_BOOL expects -1 for true, so any non-zero argument is turned into -1.
  HRESULT hr = wrapper_->put_Prepared(ArgInt(value) ? -1 : 0);
  if (SUCCEEDED(hr)) return kOk;
  PluginLock::Take();
  return ReportComError(this, hr, u"SetCommand", u"_Command::put_Prepared()");
}

// Runs the command on the task's current connection without giving rows back: the recordset that
// Execute fills is local and is dropped on return. The async flags are set while the lock is still
// held, before WakeIfAsync and the COM call.
int CADOCmd::ExecuteCommand(int options, int task, bool* woken) {
  if (!wrapper_) return ReportError(this, kRegistryNotInitialised, u"ExecuteCommand", u"(Internal Error) called on uninitalized object");
  int rc = Bind(task);
  if (rc != kOk) return rc;
  // The value -1 has to be replaced, not combined: -1 | 0x80 is still -1, with every bit set, so
  // the 0x10 test below would wrongly mark the command as asynchronous. An input of 0 gives 0x80,
  // and 0x10 gives 0x90.
  long opts = options == -1 ? 0x80 : options | 0x80;
  if (opts & 0x10) SetAsync(kAsyncRequested);
  else ClrAsync(kAsyncRequested);
  // A command follows its connection's asynchronous mode.
  if (bound_->flags() & kAsyncAllowed) SetAsync(kAsyncAllowed);
  CADORef keep(this);
  // The connection is used by Execute as well, so it needs its own reference while the lock is
  // free.
  CADORef keepConn(bound_);
  PluginLock::Release();
  WakeIfAsync(task, woken);
  // The options are rewritten only now, after the 0x10 bit has been recorded in kAsyncRequested.
  opts = SynchronousOptions(opts, -1);
  _my_Recordset15 temp;
  HRESULT hr = wrapper_->Execute(opts, temp);
  if (SUCCEEDED(hr)) return kOk;
  PluginLock::Take();
  return ReportComError(this, hr, u"ExecuteCommand", u"_Command::Execute()");
}

// Asks for the parameter collection to be refreshed. Bind is told to release the lock first, so
// attaching the connection also happens unlocked.
int CADOCmd::RefreshParameters(int task) {
  int rc = Bind(task, true);
  if (rc != kOk) return rc;
  CADORef keep(this);
  if (PluginLock::Held()) PluginLock::Release();
  _my_Parameters params;
  HRESULT hr = wrapper_->Parameters(params);
  const char16_t* what = u"Command::get_Parameters";
  if (SUCCEEDED(hr)) {
    hr = params.Refresh();
    what = u"Parameters::Refresh";
  }
  if (SUCCEEDED(hr)) return kOk;
  PluginLock::Take();
  return ReportComError(this, hr, u"RefreshParameters", what);
}

// Writes *count only on success; after an error the caller's variable is unchanged.
int CADOCmd::GetParameterCount(int* count) {
  CADORef keep(this);
  PluginLock::Release();
  _my_Parameters params;
  long n = 0;
  HRESULT hr = wrapper_->Parameters(params);
  const char16_t* what = u"Command::get_Parameters";
  if (SUCCEEDED(hr)) {
    hr = params.get_Count(&n);
    what = u"Parameters::get_Count";
  }
  if (FAILED(hr)) {
    PluginLock::Take();
    return ReportComError(this, hr, u"GetParameterCount", what);
  }
  *count = static_cast<int>(n);
  return kOk;
}

// The index is a zero-based position, passed as an integer variant just as in SetCommand's loop,
// so the parameters behind the deleted one move down by one.
int CADOCmd::DeleteParameter(int index) {
  CADORef keep(this);
  PluginLock::Release();
  _my_Parameters params;
  HRESULT hr = wrapper_->Parameters(params);
  if (SUCCEEDED(hr)) hr = params.Delete(com::Variant::I4(index));
  if (SUCCEEDED(hr)) return kOk;
  PluginLock::Take();
  return ReportComError(this, hr, u"DeleteParameter", u"Command::get_Parameters");
}

// Arguments are positional: name, type, direction, size, value, attributes, numeric scale,
// precision. Each may be left out, either by a shorter vector or by a null entry. The parameter is
// configured completely before Append, so a failure in an earlier step leaves the command's
// collection unchanged.
int CADOCmd::AppendParameter(const std::vector<const std::u16string*>& a) {
  auto arg = [&](std::size_t i) { return i < a.size() ? a[i] : nullptr; };
  CADORef keep(this);
  PluginLock::Release();
  auto fail = [&](HRESULT hr, const char16_t* what) {
    PluginLock::Take();
    return ReportComError(this, hr, u"AppendParameter", what);
  };
  com::Bstr name(arg(0) ? *arg(0) : u"");
  long type = arg(1) ? ArgInt(*arg(1)) : 0;
  long direction = arg(2) ? ArgInt(*arg(2)) : 1;
  long size = arg(3) ? ArgInt(*arg(3)) : 0;
  // An omitted value is passed as a "missing" variant, which differs from passing an empty string.
  // A given value is converted according to the type argument, so type has to be parsed first.
  com::Variant value = com::Variant::Missing();
  if (arg(4)) {
    int rc = StringToVariant(*arg(4), DataTypeToVarType(type), value);
    if (rc != kOk) {
      PluginLock::Take();
      return rc;
    }
  }
  long scale = arg(6) ? ArgInt(*arg(6)) : 0, precision = arg(7) ? ArgInt(*arg(7)) : 0;
  // Scale and precision are narrowed to a BYTE further down, where 256 would silently become 0, so
  // values outside 0 to 255 are refused before anything is created.
  if (arg(6) && (scale < 0 || scale > 255)) {
    PluginLock::Take();
    return ReportError(this, kOutOfRange, u"AppendParameter", u"The NumericScale parameter %d must be between 0 and %d",
                       static_cast<int>(scale), 255);
  }
  if (arg(7) && (precision < 0 || precision > 255)) {
    PluginLock::Take();
    return ReportError(this, kOutOfRange, u"AppendParameter", u"The precision argument must be between 0 and %d", 255);
  }
  _my_Parameter p;
  HRESULT hr = wrapper_->CreateParameter(name.Get(), type, direction, size, value, p);
  if (FAILED(hr)) return fail(hr, u"Command::CreateParameter");
  if (arg(5) && FAILED(hr = p.put_Attributes(ArgInt(*arg(5))))) return fail(hr, u"Parameter::put_Attributes");
  if (arg(6) && FAILED(hr = p.put_NumericScale(static_cast<BYTE>(scale)))) return fail(hr, u"Parameter::put_NumericScale");
  if (arg(7) && FAILED(hr = p.put_Precision(static_cast<BYTE>(precision)))) return fail(hr, u"Parameter::put_Precision");
  _my_Parameters params;
  if (FAILED(hr = wrapper_->Parameters(params))) return fail(hr, u"Command::get_Parameters");
  if (FAILED(hr = params.Append(p))) return fail(hr, u"Parameters::Append");
  return kOk;
}

// The parameter is looked up before the property number is checked, so a bad index is reported
// ahead of a bad number. Most branches write out before hr is examined, so callers must rely on
// the return code and not on out having changed.
int CADOCmd::GetParameterProperty(const std::u16string& index, const std::u16string& which, std::u16string& out) {
  CADORef keep(this);
  PluginLock::Release();
  _my_Parameters params;
  _my_Parameter p;
  HRESULT hr = wrapper_->ParameterItem(params, ArgInt(index), p);
  if (FAILED(hr)) {
    PluginLock::Take();
    return ReportComError(this, hr, u"GetParameterProperty", u"Command::get_Item");
  }
  long w = ArgInt(which), n = 0;
  BYTE b = 0;
  com::Bstr s;
  com::Variant v;
  const char16_t* what = u"";
  switch (w) {
    case 1: hr = p.get_Attributes(&n); what = u"Parameter::get_Attributes"; out = Decimal(n); break;
    case 2: hr = p.get_Direction(&n); what = u"Parameter::get_Direction"; out = NameOf(Names::ParameterDirection, n); break;
    case 3: hr = p.get_Name(s.Put()); what = u"Parameter::get_Name"; out = s.View(); break;
    case 4: hr = p.get_NumericScale(&b); what = u"Parameter::get_NumericScale"; out = Decimal(b); break;
    case 5: hr = p.get_Precision(&b); what = u"Parameter::get_Precision"; out = Decimal(b); break;
    case 6: hr = p.get_Size(&n); what = u"Parameter::get_Size"; out = Decimal(n); break;
    case 7: hr = p.get_Type(&n); what = u"Parameter::get_Type"; out = NameOf(Names::DataType, n); break;
    case 8: {
      hr = p.get_Value(&v);
      what = u"Parameter::get_Value";
      if (SUCCEEDED(hr) && dbplugVariantToString(v, out) != kOk) {
        PluginLock::Take();
        return ReportError(this, kNoText, u"GetParameterProperty", u"There was an error converting a VARIANT to a string");
      }
      break;
    }
    default:
      PluginLock::Take();
      return ReportError(this, kNoProperty, u"GetParameterProperty", u"%d is not a valid Parameter property argument",
                         static_cast<int>(w));
  }
  if (FAILED(hr)) {
    PluginLock::Take();
    return ReportComError(this, hr, u"GetParameterProperty", what);
  }
  return kOk;
}

// A null value means 0 for the numeric properties, an empty string for the name and a "missing"
// variant for the value itself.
int CADOCmd::SetParameterProperty(const std::u16string& index, const std::u16string& which, const std::u16string* value) {
  CADORef keep(this);
  PluginLock::Release();
  _my_Parameters params;
  _my_Parameter p;
  HRESULT hr = wrapper_->ParameterItem(params, ArgInt(index), p);
  if (FAILED(hr)) {
    PluginLock::Take();
    return ReportComError(this, hr, u"SetParameterProperty", u"Command::get_Item");
  }
  long w = ArgInt(which), n = value ? ArgInt(*value) : 0;
  const char16_t* what = u"";
  switch (w) {
    case 1: hr = p.put_Attributes(n); what = u"Parameter::put_Attributes"; break;
    case 2: hr = p.put_Direction(n); what = u"Parameter::put_Direction"; break;
    // The temporary Bstr lives until the end of the full expression, so its pointer stays valid
    // for the whole put_Name call.
    case 3: hr = p.put_Name(com::Bstr(value ? *value : u"").Get()); what = u"Parameter::put_Name"; break;
    case 4:
      if (n < 0 || n > 255) LogLine(plat::FormatW(u"SetParameterProperty(PARAM_SCALE) value %d will be truncated", static_cast<int>(n)));
      // Unlike AppendParameter, which refuses such input, this logs it and keeps the low eight
      // bits: 300 is stored as 44 and -1 as 255. Precision is handled the same way.
      hr = p.put_NumericScale(static_cast<BYTE>(n & 0xFF));
      what = u"Parameter::put_NumericScale";
      break;
    case 5:
      if (n < 0 || n > 255) LogLine(plat::FormatW(u"SetParameterProperty(PARAM_PRECISION) value %d will be truncated", static_cast<int>(n)));
      hr = p.put_Precision(static_cast<BYTE>(n & 0xFF));
      what = u"Parameter::put_Precision";
      break;
    case 6: hr = p.put_Size(n); what = u"Parameter::put_Size"; break;
    case 7: hr = p.put_Type(n); what = u"Parameter::put_Type"; break;
    case 8: {
      long type = 0;
      // The text can only be converted once the parameter's declared type is known, so a type
      // change must come before the value is set. If reading the type fails, the break leaves what
      // naming get_Type for the report below.
      hr = p.get_Type(&type);
      what = u"Parameter::get_Type";
      if (FAILED(hr)) break;
      com::Variant v = com::Variant::Missing();
      if (value) {
        int rc = StringToVariant(*value, DataTypeToVarType(type), v);
        if (rc != kOk) {
          PluginLock::Take();
          return rc;
        }
      }
      hr = p.put_Value(v);
      what = u"Parameter::put_Value";
      break;
    }
    default:
      PluginLock::Take();
      return ReportError(this, kNoProperty, u"SetParameterProperty", u"%d is not a valid Parameter property argument",
                         static_cast<int>(w));
  }
  if (FAILED(hr)) {
    PluginLock::Take();
    return ReportComError(this, hr, u"SetParameterProperty", what);
  }
  return kOk;
}

// An unknown name returns kNoProperty without a report, leaving that to the caller. Reading needs
// a current connection as well, because Bind runs first; failures up to that point return with the
// lock still held.
int CADOCmd::GetProperty(const std::u16string& name, std::u16string& out, const std::u16string* extra, int task) {
  int which = GetPropertyEnum(name, kCommandProperties, 6);
  if (which == kNoProperty) return kNoProperty;
  if (which == 5 && !extra) return ReportError(this, kArgCount, u"CADOCmd::GetProperty", u"invalid number of arguments, expected 3");
  int rc = Bind(task);
  if (rc != kOk) return rc;
  CADORef keep(this);
  PluginLock::Release();
  _my_Command& c = *wrapper_;
  HRESULT hr = S_OK;
  long n = 0;
  VARIANT_BOOL b = 0;
  com::Bstr s;
  const char16_t* what = u"";
  switch (which) {
    case 0: hr = c.get_CommandText(s.Put()); what = u"get_CommandText"; out = s.View(); break;
    case 1: hr = c.get_CommandTimeout(&n); what = u"get_CommandTimeout"; out = Decimal(n); break;
    case 2: hr = c.get_Prepared(&b); what = u"get_Prepared"; out = Decimal(b); break;
    case 3: hr = c.get_CommandType(&n); what = u"get_CommandType"; out = Decimal(n); break;
    case 4: hr = c.get_Name(s.Put()); what = u"get_Name"; out = s.View(); break;
    default:
      // Passing &out with a null value makes this a read; SetProperty passes them the other way
      // round to write. The lock is taken afterwards only if it isn't already held, so an error
      // return has it exactly once.
      rc = ProviderProperty(c, *extra, &out, nullptr, this, u"CADOCmd::GetProperty");
      if (rc != kOk && !PluginLock::Held()) PluginLock::Take();
      return rc;
  }
  if (FAILED(hr)) {
    PluginLock::Take();
    return ReportComError(this, hr, u"CADOCmd::GetProperty", what);
  }
  return kOk;
}

// Mirrors GetProperty, with the value parsed both as text and as a number up front so that each
// case can pick the form it needs.
int CADOCmd::SetProperty(const std::u16string& name, const std::u16string& value, const std::u16string* extra, int task) {
  int which = GetPropertyEnum(name, kCommandProperties, 6);
  if (which == kNoProperty) return kNoProperty;
  if (which == 5 && !extra) return ReportError(this, kArgCount, u"CADOCmd::SetProperty", u"invalid number of arguments, expected 4");
  int rc = Bind(task);
  if (rc != kOk) return rc;
  CADORef keep(this);
  PluginLock::Release();
  _my_Command& c = *wrapper_;
  com::Bstr s(value);
  long n = ArgInt(value);
  HRESULT hr = S_OK;
  const char16_t* what = u"";
  switch (which) {
    case 0: hr = c.put_CommandText(s.Get()); what = u"put_CommandText"; break;
    case 1: hr = c.put_CommandTimeout(n); what = u"put_CommandTimeout"; break;
    case 2: hr = c.put_Prepared(static_cast<VARIANT_BOOL>(n)); what = u"put_Prepared"; break;
    case 3: hr = c.put_CommandType(n); what = u"put_CommandType"; break;
    case 4: hr = c.put_Name(s.Get()); what = u"put_Name"; break;
    default:
      rc = ProviderProperty(c, *extra, nullptr, &value, this, u"CADOCmd::SetProperty");
      if (rc != kOk && !PluginLock::Held()) PluginLock::Take();
      return rc;
  }
  if (FAILED(hr)) {
    PluginLock::Take();
    return ReportComError(this, hr, u"CADOCmd::SetProperty", what);
  }
  return kOk;
}

// Logs the command text and then the errors of the bound connection. Failing to read the text is
// reported but doesn't change the result, which comes from the connection, or is kOk when none is
// bound or it has been destroyed.
int CADOCmd::LogErrorsCollection() {
  if (!wrapper_) return kRegistryNotInitialised;
  com::Bstr text;
  HRESULT hr = wrapper_->get_CommandText(text.Put());
  if (FAILED(hr)) ReportComError(this, hr, u"LogErrorsCollection", u"get_CommandText");
  LogLine(SUCCEEDED(hr) ? u"CommandText = " + std::u16string(text.View()) : u"CommandText = [cannot convert to string]");
  return bound_ && !bound_->destroyed() ? bound_->LogErrorsCollection() : kOk;
}

// Logs one line per property; a getter that fails has its COM error code logged in place of the
// value and the dump goes on. Those failures don't affect the result, which reflects only
// DumpProperties.
int CADOCmd::FullDump() {
  if (!wrapper_) return ReportError(this, kRegistryNotInitialised, u"Dump", u"(Internal Error) object is not initialized");
  CADO::Dump();
  _my_Command& c = *wrapper_;
  com::Bstr s;
  long n = 0;
  VARIANT_BOOL b = 0;
  HRESULT hr = c.get_CommandText(s.Put());
  LogLine(FAILED(hr) ? plat::FormatW(u"CommandText = [COM Error 0x%x]", static_cast<unsigned>(hr))
          : s.View().empty() ? u"CommandText = No Command Text"
                             : u"CommandText = " + std::u16string(s.View()));
  hr = c.get_CommandTimeout(&n);
  LogLine(FAILED(hr) ? plat::FormatW(u"CommandTimeout = [COM Error 0x%x]", static_cast<unsigned>(hr))
                     : plat::FormatW(u"CommandTimeout = %d seconds", static_cast<int>(n)));
  hr = c.get_CommandType(&n);
  LogLine(FAILED(hr) ? plat::FormatW(u"CommandType = [COM Error 0x%x]", static_cast<unsigned>(hr))
                     : u"CommandType = " + FlagsOf(Flags::CommandType, n).value_or(u"[memory allocation failure]"));
  hr = c.get_Prepared(&b);
  LogLine(FAILED(hr) ? plat::FormatW(u"Prepared = [COM Error 0x%x]", static_cast<unsigned>(hr))
          : b        ? u"Prepared = TRUE"
                     : u"Prepared = FALSE");
  hr = c.get_State(&n);
  LogLine(FAILED(hr) ? plat::FormatW(u"State = [COM Error 0x%x]", static_cast<unsigned>(hr))
                     : u"State = " + FlagsOf(Flags::ObjectState, n).value_or(u"[memory allocation failure]"));
  dal::Properties* props = nullptr;
  int rc = kOk;
  // This call goes through the raw interface and not the wrapper's own methods, so the returned
  // collection carries a reference that must be released by hand.
  if (SUCCEEDED(c->get_Properties(&props))) {
    rc = DumpProperties(props);
    props->Release();
  }
  return rc;
}

void CADOCmd::Shutdown() {}

// Works on the task that owns the command, which may differ from the task asking for the close;
// the latter is only passed to CanBeClosed. The object is destroyed last, once no map entry leads
// to it.
int CloseCommand(CADOCmd* cmd, int task) {
  CPYMTask* owner = nullptr;
  int rc = g_state.tasks->GetPYMTask(cmd->owner(), &owner);
  if (rc != kOk) return rc;
  CADOMap* map = nullptr;
  if ((rc = cmd->GetOwningMap(&map)) != kOk) return rc;
  // Copied so that the map removal works on a string that doesn't depend on the command object.
  std::u16string name = cmd->name();
  bool wasCurrent = owner->CurrCmd() == cmd;
  if (wasCurrent) owner->ClrCurrCmd();
  rc = cmd->CanBeClosed(task, false);
  if (rc == kOk) rc = map->DelByString(name);
  if (rc != kOk) {
    // The close was refused or the removal failed, so the command is still registered and becomes
    // the owner's current one again, as it was before the call.
    if (wasCurrent) owner->SetCurrCmd(cmd);
    return rc;
  }
  Destroy(cmd);
  return kOk;
}

}  // namespace dbp
