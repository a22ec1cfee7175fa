// Recordsets: bookmarks, search, filters, sorting, saving, properties, dumps.
#include "name_tables.h"
#include "objects.h"
#include "platform/text.h"
#include "reports.h"
#include "runtime_link.h"
#include "script_files.h"
#include "values.h"

namespace dbp {

namespace {
// GetPropertyEnum turns a name into its position in this table, and the case numbers in
// GetProperty and SetProperty are those positions: CACHESIZE is 2, SORT is 12, PROPERTIES is 17.
// Adding, removing or reordering an entry means changing both switches and the count of 18 passed
// along with the table.
const char16_t* const kRsProperties[] = {
    u"ABSOLUTEPOSITION", u"BOF",      u"CACHESIZE", u"CURSORTYPE", u"EOF",    u"LOCKTYPE",
    u"MAXRECORDS",       u"RECORDCOUNT", u"ABSOLUTEPAGE", u"EDITMODE", u"PAGECOUNT", u"PAGESIZE",
    u"SORT",             u"STATUS",   u"STATE",     u"CURSORLOCATION", u"MARSHALOPTIONS", u"PROPERTIES"};
}  // namespace

// Stores the recordset's current position under the pair of task and name, so two tasks can use
// the same name on one recordset. A duplicate is refused before the recordset is asked for
// anything. Success returns with the lock released; the error paths return without giving it up.
int CADORs::SetBk(const std::u16string& name, int task) {
  Bk key{task, name};
  if (bookmarks_ && bookmarks_->count(key)) return ReportError(this, kNameUsed, u"SetBk", u"Bookmark %s already exists", name.c_str());
  com::Variant mark;
  // Other calls can run while the lock is dropped, so a reference keeps this object alive until
  // the method returns.
  CADORef keep(this);
  PluginLock::Release();
  HRESULT hr = wrapper_->get_Bookmark(&mark);
  // The map is created and filled under the lock, so it is taken back first; ReportComError runs
  // with it held too.
  PluginLock::Take();
  if (FAILED(hr)) return ReportComError(this, hr, u"SetBk", u"_Recordset::get_Bookmark()");
  if (!bookmarks_) bookmarks_ = std::make_unique<std::map<Bk, com::Variant>>();
  bookmarks_->emplace(key, mark);
  PluginLock::Release();
  return kOk;
}

// Copies the bookmark out instead of handing back a pointer into the map, so a caller can still
// use it after the lock is released and the map has changed. A map not yet created and a missing
// name both give kNotFound, and out is then left as it was.
int CADORs::GetBookmarkVariant(const std::u16string& name, com::Variant& out) {
  if (!bookmarks_) return ReportError(this, kNotFound, u"MoveToBk", u"bookmark %s doesn't exist", name.c_str());
  auto it = bookmarks_->find(Bk{owner_, name});
  if (it == bookmarks_->end()) return ReportError(this, kNotFound, u"MoveToBk", u"bookmark %s doesn't exist", name.c_str());
  out = it->second;
  return kOk;
}

// The bookmark is looked up before the lock goes, because other calls may change the map; from
// then on only the local copy is used. An unknown name returns before WakeIfAsync or the recordset
// is called.
int CADORs::MoveToBk(const std::u16string& name, int task, bool* woken) {
  com::Variant mark;
  int rc = GetBookmarkVariant(name, mark);
  if (rc != kOk) return rc;
  CADORef keep(this);
  PluginLock::Release();
  WakeIfAsync(task, woken);
  HRESULT hr = wrapper_->put_Bookmark(mark);
  // Report is the form used where the method has released the lock, ReportComError where it has
  // not. Keep that pairing when moving steps around.
  return SUCCEEDED(hr) ? kOk : Report(hr, u"MoveToBk", u"_Recordset::put_Bookmark()");
}

// erase returns the number of entries removed, so 0 covers a name this task never set as well as
// one it has already deleted. The map stays allocated when its last entry goes.
int CADORs::DelBk(const std::u16string& name, int task) {
  if (!bookmarks_ || !bookmarks_->erase(Bk{task, name}))
    return ReportError(this, kNotFound, u"DelBk", u"bookmark %s doesn't exist", name.c_str());
  PluginLock::Release();
  return kOk;
}

// Drops the bookmarks of all tasks at once; the next SetBk creates the map again.
void CADORs::DelBkMap() { bookmarks_.reset(); }

// Searches from the current record unless a bookmark is named, whose stored position then replaces
// the default start. Unlike MoveToBk, this does not release the lock around the COM call, which is
// why a failure goes through ReportComError.
int CADORs::Find(const std::u16string& criteria, int skip, int direction, const std::u16string* startBookmark, int task,
                 bool* woken) {
  com::Bstr c(criteria);
  com::Variant start = com::Variant::I4(dal::adBookmarkCurrent);
  if (startBookmark) {
    int rc = GetBookmarkVariant(*startBookmark, start);
    if (rc != kOk) return rc;
  }
  WakeIfAsync(task, woken);
  HRESULT hr = wrapper_->Find(c.Get(), skip, direction, start);
  return SUCCEEDED(hr) ? kOk : ReportComError(this, hr, u"Find", u"_Recordset::Find()");
}

// ADO decides by the variant's type what a filter means: a number selects a predefined filter, a
// string is a criteria expression. The text is therefore converted to an integer here, while
// CriteriaFilter sends it as a string, so "2" is an option here and an expression there.
int CADORs::OptionFilter(const std::u16string& value, int task, bool* woken) {
  CADORef keep(this);
  PluginLock::Release();
  WakeIfAsync(task, woken);
  HRESULT hr = wrapper_->put_Filter(com::Variant::I4(ArgInt(value)));
  return SUCCEEDED(hr) ? kOk : Report(hr, u"OptionFilter", u"_Recordset::put_Filter()");
}

// Removing a filter is a put of adFilterNone to the same property that sets one.
int CADORs::ClearFilter(int task, bool* woken) {
  CADORef keep(this);
  PluginLock::Release();
  WakeIfAsync(task, woken);
  HRESULT hr = wrapper_->put_Filter(com::Variant::I4(dal::adFilterNone));
  return SUCCEEDED(hr) ? kOk : Report(hr, u"ClearFilter", u"_Recordset::put_Filter");
}

int CADORs::CriteriaFilter(const std::u16string& text, int task, bool* woken) {
  CADORef keep(this);
  PluginLock::Release();
  WakeIfAsync(task, woken);
  HRESULT hr = wrapper_->put_Filter(com::Variant::Str(text));
  return SUCCEEDED(hr) ? kOk : Report(hr, u"CriteriaFilter", u"_Recordset::put_Filter()");
}

int CADORs::SetSort(const std::u16string& text, int task, bool* woken) {
  // This test has to stay ahead of Release: ReportError is called with the lock still held, and
  // the put below dereferences wrapper_.
  if (!wrapper_)
    return ReportError(this, kRegistryNotInitialised, u"GetInterface", u"(Internal Error) : %s has not been initialized", TypeName());
  com::Bstr s(text);
  CADORef keep(this);
  PluginLock::Release();
  WakeIfAsync(task, woken);
  HRESULT hr = wrapper_->put_Sort(s.Get());
  return SUCCEEDED(hr) ? kOk : Report(hr, u"SetSort", u"_Recordset::put_Sort()");
}

// supported is written only on success, so the caller must look at the return code first. COM's
// true is -1, hence the comparison with 0.
int CADORs::Supports(const std::u16string& options, bool* supported) {
  VARIANT_BOOL b = 0;
  HRESULT hr = wrapper_->Supports(ArgInt(options), &b);
  if (FAILED(hr)) return ReportComError(this, hr, u"Supports", u"_Recordset::Supports");
  *supported = b != 0;
  return kOk;
}

// The path from ScriptFilePath is UTF-8 and is converted for COM before the lock is released.
// format is the text of a number.
int CADORs::SaveToDisk(const std::u16string& file, const std::u16string& format, int task, bool* woken) {
  com::Variant dest = com::Variant::Str(plat::Utf8ToU16(ScriptFilePath(file)));
  CADORef keep(this);
  PluginLock::Release();
  WakeIfAsync(task, woken);
  HRESULT hr = wrapper_->Save(dest, ArgInt(format));
  return SUCCEEDED(hr) ? kOk : Report(hr, u"SaveToDisk", u"_Recordset::Save()");
}

// Gives a recordset without a connection the calling task's current one, so that its provider
// properties can be reached; one that already has conn_ is left alone. GetProperty and SetProperty
// call this for PROPERTIES only, before they release the lock.
int CADORs::BindForProperties(int task) {
  if (conn_) return kOk;
  CPYMTask* t = nullptr;
  int rc = g_state.tasks->GetPYMTask(task, &t);
  if (rc != kOk) return rc;
  CADOConn* conn = nullptr;
  if ((rc = t->GetCurrConn(&conn)) != kOk) return rc;
  // The count can be refused, so it comes before conn_ is set: a refusal leaves the recordset
  // without a connection and no reference taken. It is made under owner_, not under the calling
  // task's number.
  if ((rc = conn->IncRsCount(owner_)) != kOk) return rc;
  conn_ = conn;
  conn_->AddRef();
  HRESULT hr = wrapper_->putref_ActiveConnection(conn->Wrapper()->GetInterface());
  if (FAILED(hr)) return ReportComError(this, hr, u"CADORs::GetProperty", u"put_ActiveConnection()");
  return kOk;
}

// Returns the property as decimal text: CACHESIZE maps to 2, get_CacheSize fills n, and a size of
// 50 comes back as "50". PROPERTIES also needs extra, which selects the provider property, and may
// bind a connection first.
int CADORs::GetProperty(const std::u16string& name, std::u16string& out, const std::u16string* extra, int task) {
  int which = GetPropertyEnum(name, kRsProperties, 18);
  // BOF, EOF and SORT are in the table but are treated here like an unknown name; SORT can only be
  // written, through SetProperty.
  if (which == kNoProperty || which == 1 || which == 4 || which == 12) return kNoProperty;
  // While busy_ is set, STATE is answered with a fixed text without calling the recordset, and the
  // lock is not released.
  if (which == 14 && busy_) {
    out = u"4";
    return kOk;
  }
  if (which == 17) {
    if (!extra) return ReportError(this, kArgCount, u"CADORs::GetProperty", u"invalid number of arguments, expected 3");
    int rc = BindForProperties(task);
    if (rc != kOk) return rc;
  }
  CADORef keep(this);
  PluginLock::Release();
  _my_Recordset15& r = *wrapper_;
  long n = 0;
  HRESULT hr = S_OK;
  const char16_t* what = u"";
  switch (which) {
    case 0: hr = r.get_AbsolutePosition(&n); what = u"get_AbsolutePosition"; break;
    case 2: hr = r.get_CacheSize(&n); what = u"get_CacheSize"; break;
    case 3: hr = r.get_CursorType(&n); what = u"get_CursorType"; break;
    case 5: hr = r.get_LockType(&n); what = u"get_LockType"; break;
    case 6: hr = r.get_MaxRecords(&n); what = u"get_MaxRecords"; break;
    case 7: hr = r.get_RecordCount(&n); what = u"get_RecordCount"; break;
    case 8: hr = r.get_AbsolutePage(&n); what = u"get_AbsolutePage"; break;
    case 9: hr = r.get_EditMode(&n); what = u"get_EditMode"; break;
    case 10: hr = r.get_PageCount(&n); what = u"get_PageCount"; break;
    case 11: hr = r.get_PageSize(&n); what = u"get_PageSize"; break;
    case 13: hr = r.get_Status(&n); what = u"get_Status"; break;
    case 14: hr = r.get_State(&n); what = u"get_State"; break;
    case 15: hr = r.get_CursorLocation(&n); what = u"get_CursorLocation"; break;
    case 16: hr = r.get_MarshalOptions(&n); what = u"get_MarshalOptions"; break;
    // Only PROPERTIES gets here, since the other names without a case were turned away above, so
    // extra is known to be set. ProviderProperty is given out for a read and a value for a write.
    // After a failure the lock may be held or not, so Held decides whether to take it back.
    default: {
      int rc = ProviderProperty(r, *extra, &out, nullptr, this, u"CADORs::GetProperty");
      if (rc != kOk && !PluginLock::Held()) PluginLock::Take();
      return rc;
    }
  }
  if (FAILED(hr)) return Report(hr, u"CADORs::GetProperty", what);
  out = Decimal(n);
  return kOk;
}

// Accepts a different set of names than GetProperty: SORT can be written, while RECORDCOUNT,
// EDITMODE, PAGECOUNT, STATUS and STATE cannot. BindForProperties must run before Release because
// it changes conn_ and reports its errors under the lock.
int CADORs::SetProperty(const std::u16string& name, const std::u16string& value, const std::u16string* extra, int task) {
  int which = GetPropertyEnum(name, kRsProperties, 18);
  if (which == 17) {
    if (!extra) return ReportError(this, kArgCount, u"CADORs::SetProperty", u"invalid number of arguments, expected 4");
    int rc = BindForProperties(task);
    if (rc != kOk) return rc;
  }
  CADORef keep(this);
  PluginLock::Release();
  _my_Recordset15& r = *wrapper_;
  // Converted whatever the property is; SORT and PROPERTIES ignore n and use the original text.
  long n = ArgInt(value);
  HRESULT hr = S_OK;
  const char16_t* what = u"";
  switch (which) {
    case 0: hr = r.put_AbsolutePosition(n); what = u"put_AbsolutePosition"; break;
    case 2: hr = r.put_CacheSize(n); what = u"put_CacheSize"; break;
    case 3: hr = r.put_CursorType(n); what = u"put_CursorType"; break;
    case 5: hr = r.put_LockType(n); what = u"put_LockType"; break;
    case 6: hr = r.put_MaxRecords(n); what = u"put_MaxRecords"; break;
    case 8: hr = r.put_AbsolutePage(n); what = u"put_AbsolutePage"; break;
    case 11: hr = r.put_PageSize(n); what = u"put_PageSize"; break;
    // The temporary Bstr lives until the end of this statement, which covers the call.
    case 12: hr = r.put_Sort(com::Bstr(value).Get()); what = u"put_Sort"; break;
    case 15: hr = r.put_CursorLocation(n); what = u"put_CursorLocation"; break;
    case 16: hr = r.put_MarshalOptions(n); what = u"put_MarshalOptions"; break;
    case 17: {
      int rc = ProviderProperty(r, *extra, nullptr, &value, this, u"CADORs::SetProperty");
      if (rc != kOk && !PluginLock::Held()) PluginLock::Take();
      return rc;
    }
    // Unknown and read-only names arrive here with the lock already released, so it is taken back
    // to return the failure with the lock held.
    default:
      PluginLock::Take();
      return kNoProperty;
  }
  return SUCCEEDED(hr) ? kOk : Report(hr, u"CADORs::SetProperty", what);
}

// Logs what can be read and leaves out the line of a property whose getter fails, so a recordset
// in an unsuitable state gives a shorter dump and not an error. The code returned for a full dump
// comes from DumpProperties alone.
int CADORs::Dump() {
  if (!initialised_) {
    LogLine(u"CADORs::Dump : object not initialized");
    return kOk;
  }
  CADO::Dump();
  // With no COM object behind the wrapper, only the base class part can be logged.
  if (!wrapper_ || !wrapper_->Holds()) return kOk;
  _my_Recordset15& r = *wrapper_;
  long n = 0;
  VARIANT_BOOL b = 0;
  com::Variant v;
  com::Bstr s;
  std::u16string t;
  auto truth = [](VARIANT_BOOL x) { return x ? u"1" : u""; };
  if (conn_) LogLine(u"Owning Connection = " + conn_->name());
  // Positive values are real page numbers. ADO reports an unknown position, BOF and EOF as
  // negative constants, so anything not above zero is looked up by name: 3 is logged as 3, -1 as
  // its name.
  if (SUCCEEDED(r.get_AbsolutePage(&n))) LogLine(std::u16string(u"Absolute Page = ") + (n > 0 ? Decimal(n) : NameOf(Names::Position, n)));
  if (SUCCEEDED(r.get_AbsolutePosition(&n))) LogLine(std::u16string(u"Absolute Position = ") + (n > 0 ? Decimal(n) : NameOf(Names::Position, n)));
  if (SUCCEEDED(r.get_EOF(&b))) LogLine(std::u16string(u"ADO EOF = ") + truth(b));
  if (SUCCEEDED(r.get_BOF(&b))) LogLine(std::u16string(u"BOF = ") + truth(b));
  // The conversion runs in the condition, so t is filled before either branch builds its text.
  if (SUCCEEDED(r.get_Bookmark(&v)))
    LogLine(dbplugVariantToString(v, t) == kOk ? u"Bookmark = " + t : u"Bookmark = [cannot convert variant to string]");
  if (SUCCEEDED(r.get_CacheSize(&n))) LogLine(plat::FormatW(u"Cache size = %d recordsets", static_cast<int>(n)));
  if (SUCCEEDED(r.get_CursorLocation(&n))) LogLine(std::u16string(u"CursorLocation = ") + NameOf(Names::CursorLocation, n));
  if (SUCCEEDED(r.get_CursorType(&n))) LogLine(std::u16string(u"CursorType = ") + NameOf(Names::CursorType, n));
  if (SUCCEEDED(r.get_EditMode(&n))) LogLine(u"Edit Mode = " + FlagsOf(Flags::EditMode, n).value_or(u""));
  if (SUCCEEDED(r.get_Filter(&v)))
    LogLine(dbplugVariantToString(v, t) == kOk ? u"Filter = " + t : u"Filter = [unable to convert variant to string]");
  if (SUCCEEDED(r.get_LockType(&n))) LogLine(std::u16string(u"LockType = ") + NameOf(Names::LockType, n));
  if (SUCCEEDED(r.get_MarshalOptions(&n))) LogLine(std::u16string(u"Marshal Options = ") + NameOf(Names::MarshalOptions, n));
  if (SUCCEEDED(r.get_MaxRecords(&n))) LogLine(plat::FormatW(u"Max Records = %d", static_cast<int>(n)));
  if (SUCCEEDED(r.get_PageCount(&n))) LogLine(plat::FormatW(u"Page Count = %d", static_cast<int>(n)));
  if (SUCCEEDED(r.get_PageSize(&n))) LogLine(plat::FormatW(u"Page Size = %d", static_cast<int>(n)));
  if (SUCCEEDED(r.get_RecordCount(&n))) LogLine(plat::FormatW(u"Record Count = %d", static_cast<int>(n)));
  if (SUCCEEDED(r.get_Sort(s.Put()))) LogLine(u"Sort = " + std::u16string(s.View()));
  if (SUCCEEDED(r.get_Source(&v)))
    LogLine(dbplugVariantToString(v, t) == kOk ? u"Source = " + t : u"Source = [unable to display variant as string]");
  if (SUCCEEDED(r.get_State(&n))) LogLine(u"Object state = " + FlagsOf(Flags::ObjectState, n).value_or(u""));
  if (SUCCEEDED(r.get_Status(&n))) LogLine(u"Status = " + FlagsOf(Flags::RecordStatus, n).value_or(u""));
  if (SUCCEEDED(r.get_StayInSync(&b))) LogLine(std::u16string(u"StayInSync = ") + truth(b));
  dal::Properties* props = nullptr;
  int rc = kOk;
  // get_Properties hands over a reference, which is released once the collection has been logged.
  if (SUCCEEDED(r->get_Properties(&props))) {
    rc = DumpProperties(props);
    props->Release();
  }
  return rc;
}

// Unlike Dump, a failed read gets its own line with the HRESULT, such as "Precision = COM error
// 0x80004005", and the rest still follows. Only a field that cannot be found or a current value
// that cannot be converted ends the dump early.
int CADORs::DumpField(const std::u16string& field) {
  _my_Field f;
  int rc = FieldOf(field, f, u"DumpField");
  if (rc != kOk) return rc;
  long n = 0;
  BYTE b = 0;
  com::Bstr s;
  com::Variant v;
  std::u16string t;
  auto err = [](const char16_t* what, HRESULT hr) { return plat::FormatW(u"%s = COM error 0x%x", what, static_cast<unsigned>(hr)); };
  HRESULT hr = f.get_ActualSize(&n);
  LogLine(SUCCEEDED(hr) ? plat::FormatW(u"ActualSize = %d chars", static_cast<int>(n)) : err(u"ActualSize", hr));
  hr = f.get_Attributes(&n);
  LogLine(SUCCEEDED(hr) ? u"Attributes = " + FlagsOf(Flags::FieldAttributes, n).value_or(u"") : err(u"Attributes", hr));
  hr = f.get_DefinedSize(&n);
  LogLine(SUCCEEDED(hr) ? plat::FormatW(u"DefinedSize = %d chars", static_cast<int>(n)) : err(u"DefinedSize", hr));
  hr = f.get_Name(s.Put());
  LogLine(SUCCEEDED(hr) ? u"Name = " + std::u16string(s.View()) : err(u"Name", hr));
  hr = f.get_NumericScale(&b);
  LogLine(SUCCEEDED(hr) ? plat::FormatW(u"NumericScale = %d decimal places", static_cast<int>(b)) : err(u"NumericScale", hr));
  hr = f.get_OriginalValue(&v);
  LogLine(SUCCEEDED(hr) && dbplugVariantToString(v, t) == kOk ? u"OriginalValue = " + t : err(u"OriginalValue", hr));
  hr = f.get_Precision(&b);
  LogLine(SUCCEEDED(hr) ? plat::FormatW(u"Precision = %d digits", static_cast<int>(b)) : err(u"Precision", hr));
  hr = f.get_Type(&n);
  LogLine(SUCCEEDED(hr) ? std::u16string(u"DataType = ") + NameOf(Names::DataType, n) : err(u"DataType", hr));
  hr = f.get_UnderlyingValue(&v);
  LogLine(SUCCEEDED(hr) && dbplugVariantToString(v, t) == kOk ? u"UnderlyingValue = " + t : err(u"UnderlyingValue", hr));
  hr = f.get_Value(&v);
  if (FAILED(hr)) {
    LogLine(err(u"Value", hr));
  } else {
    // Returning here also skips the field's properties, which are logged last.
    if ((rc = dbplugVariantToString(v, t)) != kOk) return rc;
    LogLine(plat::FormatW(u"Value = %s[VARENUM = %s = %d]", t.c_str(), VarTypeName(v.vt), static_cast<int>(v.vt)));
  }
  dal::Properties* props = nullptr;
  if (SUCCEEDED(f->get_Properties(&props))) {
    rc = DumpProperties(props);
    props->Release();
  }
  return rc;
}

}  // namespace dbp
