/*
 * Wraps the data-access objects so that calls on them are also written to the trace as lines of
 * Basic. A method usually writes its line first, so that a failing call is in the log too, then
 * forwards to the held object and returns its HRESULT unchanged. Objects that come back are put
 * into a receiver wrapper supplied by the caller, whose trace name already stands in the "Set"
 * line. Variant arguments go through AssignVariant, which writes its own lines and must therefore
 * run before the line that uses the name.
 */
#include "wrappers.h"

#include "name_tables.h"
#include "platform/text.h"
#include "runtime_link.h"
#include "values.h"

namespace dbp {

namespace {

// No name prints as empty text. The pointer belongs to the optional, which must outlive the trace
// call.
const char16_t* Var(const std::optional<std::u16string>& v) { return v ? v->c_str() : u""; }

}  // namespace

// The serial is taken with the trace off as well, so a wrapper has a number if the trace is
// switched on later. The class name is kept as a pointer and must outlive the wrapper.
_my_ADO::_my_ADO(const char16_t* adoClass) : class_(adoClass), serial_(NextSerial()) {
  TraceLine(u"Dim %s as ADODB.%s", TraceName(), class_);
}

// The name is built on first use, once even if several threads ask together, and does not change
// afterwards. A class "Recordset" with serial 12 gives "Recordset12".
const std::u16string& _my_ADO::GetTraceName() const {
  std::call_once(named_, [this] {
    name_ = class_ + Decimal(static_cast<long long>(serial_));
    if (name_.size() > 127) name_.resize(127);
  });
  return name_;
}

_my_ADO::~_my_ADO() { Release(); }

void _my_ADO::NoteCreated() { TraceLine(u"Set %s = New %s", TraceName(), class_); }

// Returns the count the object's own Release reports, or -1 when nothing is held. Clearing the
// pointer makes a second call harmless, such as the one from the destructor after an explicit
// release.
long _my_ADO::Release() {
  if (!held_) return -1;
  long n = static_cast<long>(held_->Release());
  held_ = nullptr;
  return n;
}

// Takes over the caller's reference without adding one. The old object is released first, so a
// pointer that is already held may be passed only with a reference of its own.
void _my_ADO::Adopt(dal::Object* p) {
  Release();
  held_ = p;
}

// Only writes the line; the caller reads the property itself. The assignment to a dummy makes the
// read a statement that Basic accepts.
void _my_ADO::Read(const char16_t* property) const {
  TraceLine(u"dummy_variant = %s.%s", TraceName(), property);
}

// The value goes in as it stands, so a caller that needs quotes must supply them.
void _my_ADO::Write(const char16_t* property, const std::u16string& value) const {
  TraceLine(u"%s.%s = %s", TraceName(), property, value.c_str());
}

HRESULT _my_ADO::Properties(_my_Properties& receiver) {
  TraceLine(u"Set %s = %s.Properties", receiver.TraceName(), TraceName());
  dal::Properties* p = nullptr;
  // Stays the result when nothing is held or the object is none of the four kinds that have
  // properties here.
  HRESULT hr = E_NOINTERFACE;
  // The base knows only the general object type, so the kind is found by trying each cast; a cast
  // of a null pointer fails like the others.
  if (auto* c = dynamic_cast<dal::Connection*>(held_)) hr = c->get_Properties(&p);
  else if (auto* r = dynamic_cast<dal::Recordset*>(held_)) hr = r->get_Properties(&p);
  else if (auto* m = dynamic_cast<dal::Command*>(held_)) hr = m->get_Properties(&p);
  else if (auto* f = dynamic_cast<dal::Field*>(held_)) hr = f->get_Properties(&p);
  if (SUCCEEDED(hr)) receiver.SetInterface(p);
  return hr;
}

// Collections --------------------------------------------------------

namespace {
// Shared by the four collections. The index is traced as a variable but passed on as the original
// variant, and the receiver takes the item's reference only on success, so after a failure it
// keeps what it held.
template <class Collection, class Item, class Receiver>
HRESULT ItemOf(Collection* c, const char16_t* self, const VARIANT& index, Receiver& receiver) {
  auto var = AssignVariant(index);
  // With the trace off the name is missing too, and that is no error; hence both tests. The lookup
  // below runs in either case.
  if (Tracing() && !var) TraceLine(u"' Error logging get_Item");
  else TraceLine(u"Set %s = %s.Item(%s)", receiver.TraceName(), self, Var(var));
  Item* p = nullptr;
  HRESULT hr = c->get_Item(index, &p);
  if (SUCCEEDED(hr)) receiver.SetInterface(p);
  return hr;
}
}  // namespace

HRESULT _my_Properties::get_Item(const VARIANT& index, _my_Property& receiver) {
  return ItemOf<dal::Properties, dal::Property>(GetInterface(), TraceName(), index, receiver);
}
HRESULT _my_Errors::get_Item(const VARIANT& index, _my_Error& receiver) {
  return ItemOf<dal::Errors, dal::Error>(GetInterface(), TraceName(), index, receiver);
}
HRESULT _my_Fields::get_Item(const VARIANT& index, _my_Field& receiver) {
  return ItemOf<dal::Fields, dal::Field>(GetInterface(), TraceName(), index, receiver);
}
HRESULT _my_Parameters::get_Item(const VARIANT& index, _my_Parameter& receiver) {
  return ItemOf<dal::Parameters, dal::Parameter>(GetInterface(), TraceName(), index, receiver);
}

HRESULT _my_Errors::Clear() {
  TraceLine(u"Call %s.Clear()", TraceName());
  return GetInterface()->Clear();
}

HRESULT _my_Parameters::Refresh() {
  TraceLine(u"%s.Refresh", TraceName());
  return GetInterface()->Refresh();
}

HRESULT _my_Parameters::Append(_my_Parameter& p) {
  TraceLine(u"Call %s.Append(%s)", TraceName(), p.TraceName());
  return GetInterface()->Append(p.GetInterface());
}

HRESULT _my_Parameters::Delete(const VARIANT& index) {
  auto var = AssignVariant(index);
  // A failure to name the index affects only the log; the parameter is still deleted.
  if (Tracing() && !var) TraceLine(u"' Error logging Delete");
  else TraceLine(u"Call %s.Delete(%s)", TraceName(), Var(var));
  return GetInterface()->Delete(index);
}

// The line names a variable, not the value: for a field traced as Field4 and a Long 5 with serial
// 9, Variant9 is declared and set to CLng(5), then "Field4.Value = Variant9" follows.
HRESULT _my_Field::put_Value(const VARIANT& v) {
  auto var = AssignVariant(v);
  if (Tracing() && !var) TraceLine(u"' Error logging put_Value");
  else Write(u"Value", Var(var));
  return GetInterface()->put_Value(v);
}

HRESULT _my_Parameter::put_Precision(BYTE v) {
  // Decimal widens the byte to a number, so 10 is logged as "10" and not as a character.
  Write(u"Precision", Decimal(v));
  return GetInterface()->put_Precision(v);
}
HRESULT _my_Parameter::put_NumericScale(BYTE v) {
  Write(u"NumericScale", Decimal(v));
  return GetInterface()->put_NumericScale(v);
}
HRESULT _my_Parameter::put_Attributes(long v) {
  Write(u"Attributes", Decimal(static_cast<unsigned long>(v)));
  return GetInterface()->put_Attributes(v);
}

// Connection ---------------------------------------------------------

HRESULT _my_Connection::Open(BSTR connection, BSTR user, BSTR password, long options) {
  // Passwords never reach the log: the string's and the one given apart.
  std::u16string cs = dal::MaskPasswords(com::BstrView(connection));
  // Stars appear only when a password was given, so an empty one can be told apart in the log.
  std::u16string pw = SysStringLen(password) ? u"********" : u"";
  TraceLine(u"Call %s.Open(\"%s\", \"%s\", \"%s\", %d)", TraceName(), cs.c_str(),
            std::u16string(com::BstrView(user)).c_str(), pw.c_str(), static_cast<int>(options));
  // The call itself gets the strings unmasked; only the copies for the log were changed.
  return GetInterface()->Open(connection, user, password, options);
}

HRESULT _my_Connection::Close() {
  TraceLine(u"%s.Close", TraceName());
  return GetInterface()->Close();
}

// Without a receiver the statement is run for its effect, and the null out-pointer tells the
// object that no recordset is wanted. The empty place between the commas in the traced line is the
// argument passed as nullptr below.
HRESULT _my_Connection::Execute(BSTR text, long options, _my_Recordset15* receiver) {
  std::u16string t(com::BstrView(text));
  if (receiver)
    TraceLine(u"Set %s = %s.Execute(\"%s\", , %d)", receiver->TraceName(), TraceName(), t.c_str(),
              static_cast<int>(options));
  else
    TraceLine(u"%s.Execute(\"%s\", , %d)", TraceName(), t.c_str(), static_cast<int>(options));
  dal::Recordset* rs = nullptr;
  HRESULT hr = GetInterface()->Execute(text, nullptr, options, receiver ? &rs : nullptr);
  // A statement can succeed without producing rows, so the pointer is tested and not the result
  // code; the receiver then stays as it was.
  if (receiver && rs) receiver->SetInterface(rs);
  return hr;
}

HRESULT _my_Connection::BeginTrans() {
  TraceLine(u"%s.BeginTrans", TraceName());
  // The null pointer means the nesting level is not asked for.
  return GetInterface()->BeginTrans(nullptr);
}
HRESULT _my_Connection::CommitTrans() {
  TraceLine(u"%s.CommitTrans", TraceName());
  return GetInterface()->CommitTrans();
}
HRESULT _my_Connection::RollbackTrans() {
  TraceLine(u"%s.RollbackTrans", TraceName());
  return GetInterface()->RollbackTrans();
}
HRESULT _my_Connection::Cancel() {
  TraceLine(u"%s.Cancel", TraceName());
  return GetInterface()->Cancel();
}

HRESULT _my_Connection::Errors(_my_Errors& receiver) {
  TraceLine(u"Set %s = %s.Errors", receiver.TraceName(), TraceName());
  dal::Errors* e = nullptr;
  HRESULT hr = GetInterface()->get_Errors(&e);
  if (SUCCEEDED(hr)) receiver.SetInterface(e);
  return hr;
}

HRESULT _my_Connection::OpenSchema(long schema, _my_Recordset15& receiver) {
  TraceLine(u"Set %s = %s.OpenSchema(%s)", receiver.TraceName(), TraceName(), NameOf(Names::Schema, schema));
  dal::Recordset* rs = nullptr;
  // Stands for both optional arguments, which the traced line leaves out.
  com::Variant missing = com::Variant::Missing();
  HRESULT hr = GetInterface()->OpenSchema(schema, missing, missing, &rs);
  if (SUCCEEDED(hr)) receiver.SetInterface(rs);
  return hr;
}

HRESULT _my_Connection::put_Mode(long v) {
  Write(u"Mode", NameOf(Names::ConnectMode, v));
  return GetInterface()->put_Mode(v);
}

// Command ------------------------------------------------------------

HRESULT _my_Command::putref_ActiveConnection(_my_Connection& c) {
  // Compares serials rather than addresses, since a new wrapper may be created where an old one
  // was. Setting connection 5 twice forwards the first call only; the second writes a comment line
  // and returns S_OK.
  if (c.Serial() == activeConnection_) {
    TraceLine(u"' %s.ActiveConnection already set to %s. No need to set again.", TraceName(), c.TraceName());
    return S_OK;
  }
  TraceLine(u"%s.ActiveConnection = %s", TraceName(), c.TraceName());
  HRESULT hr = GetInterface()->putref_ActiveConnection(c.GetInterface());
  if (FAILED(hr)) {
    // After a failure it is not known which connection the command has, so the next call must set
    // it again even for the same wrapper.
    activeConnection_ = kNoConnection;
    return hr;
  }
  activeConnection_ = c.Serial();
  return hr;
}

HRESULT _my_Command::put_CommandText(BSTR v) {
  TraceLine(u"%s.CommandText = \"%s\"", TraceName(), std::u16string(com::BstrView(v)).c_str());
  return GetInterface()->put_CommandText(v);
}
HRESULT _my_Command::put_CommandTimeout(long v) {
  Write(u"CommandTimeout", Decimal(v));
  return GetInterface()->put_CommandTimeout(v);
}
HRESULT _my_Command::put_Prepared(VARIANT_BOOL v) {
  // Only -1, the Basic True, is logged as True; the value passed on is not normalized.
  Write(u"Prepared", v == -1 ? u"True" : u"False");
  return GetInterface()->put_Prepared(v);
}
HRESULT _my_Command::put_CommandType(long v) {
  auto names = FlagsOf(Flags::CommandType, v);
  // A value whose flags cannot be named costs only the trace line; the type is set regardless.
  if (Tracing() && !names) TraceLine(u"' Error logging put_CommandType");
  else Write(u"CommandType", names ? *names : u"");
  return GetInterface()->put_CommandType(v);
}
HRESULT _my_Command::put_Name(BSTR v) {
  Write(u"Name", std::u16string(com::BstrView(v)));
  return GetInterface()->put_Name(v);
}

HRESULT _my_Command::Execute(long options, _my_Recordset15& receiver) {
  com::Variant missing = com::Variant::Missing();
  // These serve the trace only: an omitted argument comes back as a blank, uses no serial and
  // leaves its place between the commas empty. The call below passes null pointers instead.
  auto a = AssignVariant(missing), b = AssignVariant(missing);
  TraceLine(u"Set %s = %s.Execute(%s, %s, %x)", receiver.TraceName(), TraceName(), Var(a), Var(b),
            static_cast<unsigned>(options));
  dal::Recordset* rs = nullptr;
  HRESULT hr = GetInterface()->Execute(nullptr, nullptr, options, &rs);
  if (rs) {
    // A receiver that already holds a recordset keeps it, so the new one has to be released here
    // or its reference would leak.
    if (!receiver.Holds()) receiver.SetInterface(rs);
    else rs->Release();
  }
  return hr;
}

HRESULT _my_Command::CreateParameter(BSTR name, long type, long direction, long size, const VARIANT& value,
                                     _my_Parameter& receiver) {
  std::u16string n(com::BstrView(name));
  bool omitted = value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND;
  // An omitted value gets a line without the last argument, instead of a trailing comma and a
  // blank.
  if (omitted) {
    TraceLine(u"Set %s = %s.CreateParameter(\"%s\", %s, %s, %ld)", receiver.TraceName(), TraceName(),
              n.c_str(), NameOf(Names::DataType, type), NameOf(Names::ParameterDirection, direction), size);
  } else {
    auto var = AssignVariant(value);
    if (Tracing() && !var)
      TraceLine(u"' Error logging CreateParameter");
    else
      TraceLine(u"Set %s = %s.CreateParameter(\"%s\", %s, %s, %ld, %s)", receiver.TraceName(),
                TraceName(), n.c_str(), NameOf(Names::DataType, type), NameOf(Names::ParameterDirection, direction),
                size, Var(var));
  }
  dal::Parameter* p = nullptr;
  // Gets the value variant even when it is omitted; the object decides what that means.
  HRESULT hr = GetInterface()->CreateParameter(name, type, direction, size, value, &p);
  if (SUCCEEDED(hr)) receiver.SetInterface(p);
  return hr;
}

HRESULT _my_Command::Parameters(_my_Parameters& receiver) {
  TraceLine(u"Set %s = %s.Parameters", receiver.TraceName(), TraceName());
  dal::Parameters* p = nullptr;
  HRESULT hr = GetInterface()->get_Parameters(&p);
  if (SUCCEEDED(hr)) receiver.SetInterface(p);
  return hr;
}

HRESULT _my_Command::ParameterItem(_my_Parameters& collection, long index, _my_Parameter& receiver) {
  // The traced path goes through the collection so that the log shows both steps as a script would
  // write them. The direct path fetches the parameter in one call and leaves 'collection'
  // untouched, so callers must not count on it being filled.
  if (Tracing()) {
    HRESULT hr = Parameters(collection);
    return SUCCEEDED(hr) ? collection.get_Item(com::Variant::I4(index), receiver) : hr;
  }
  dal::Parameter* p = nullptr;
  HRESULT hr = GetInterface()->get_ParameterItem(index, &p);
  if (SUCCEEDED(hr)) receiver.SetInterface(p);
  return hr;
}

// Recordset ----------------------------------------------------------

HRESULT _my_Recordset15::AddNew(const std::vector<com::Variant>* fields, const std::vector<com::Variant>* values) {
  // Without fields a blank record is started, and 'values' is ignored.
  if (!fields) {
    TraceLine(u"Call %s.AddNew", TraceName());
    return GetInterface()->AddNew(nullptr, nullptr);
  }
  if (Tracing()) {
    // Differing sizes stop only the logging; the call at the end is still made with both lists as
    // given.
    if (!values || values->size() != fields->size()) {
      TraceLine(u"' Internal error: array dimensions do not match");
      TraceLine(u"' Error logging AddNew");
    } else {
      long last = static_cast<long>(fields->size()) - 1;
      // Both arrays take their serials before the elements do. With two fields and next serial 20
      // the arrays are VariantArray20 and VariantArray21, each "0 to 1", and the elements take 22
      // to 25 unless one is omitted.
      std::u16string fa = plat::FormatW(u"VariantArray%lu", static_cast<unsigned long>(NextSerial()));
      std::u16string va = plat::FormatW(u"VariantArray%lu", static_cast<unsigned long>(NextSerial()));
      TraceLine(u"Dim %s(%ld to %ld) as Variant", fa.c_str(), 0L, last);
      TraceLine(u"Dim %s(%ld to %ld) as Variant", va.c_str(), 0L, last);
      for (long i = 0; i <= last; ++i) {
        // Field and value alternate: each variable is declared and assigned before the line that
        // stores it in its array.
        auto f = AssignVariant((*fields)[static_cast<std::size_t>(i)]);
        TraceLine(u"%s(%ld) = %s", fa.c_str(), i, Var(f));
        auto v = AssignVariant((*values)[static_cast<std::size_t>(i)]);
        TraceLine(u"%s(%ld) = %s", va.c_str(), i, Var(v));
      }
      TraceLine(u"Call %s.AddNew(%s, %s)", TraceName(), fa.c_str(), va.c_str());
    }
  }
  return GetInterface()->AddNew(fields, values);
}

// Defines a member without arguments that traces and then forwards. The name serves for the
// wrapper's method and the object's, so both must be spelled alike, and the line must hold exactly
// one %s, for the trace name.
#define DBP_PLAIN(Member, Line)                      \
  HRESULT _my_Recordset15::Member() {                \
    TraceLine(Line, TraceName());                  \
    return GetInterface()->Member();                 \
  }
DBP_PLAIN(CancelUpdate, u"%s.CancelUpdate")
DBP_PLAIN(Close, u"%s.Close")
DBP_PLAIN(MoveNext, u"%s.MoveNext")
DBP_PLAIN(MovePrevious, u"%s.MovePrevious")
DBP_PLAIN(MoveFirst, u"%s.MoveFirst")
DBP_PLAIN(MoveLast, u"%s.MoveLast")
#undef DBP_PLAIN

HRESULT _my_Recordset15::Update() {
  TraceLine(u"%s.Update", TraceName());
  // Null field and value lists: the changes already made to the current record are what gets
  // written.
  return GetInterface()->Update(nullptr, nullptr);
}

HRESULT _my_Recordset15::Delete(long affect) {
  TraceLine(u"%s.Delete(%s)", TraceName(), NameOf(Names::Affect, affect));
  return GetInterface()->Delete(affect);
}

HRESULT _my_Recordset15::Move(long count, const VARIANT& start) {
  // An omitted start is left out of the line, but the call below still receives the variant that
  // marks it as omitted.
  if (start.vt == VT_ERROR && start.scode == DISP_E_PARAMNOTFOUND) {
    TraceLine(u"Call %s.Move(%ld)", TraceName(), count);
  } else {
    auto var = AssignVariant(start);
    if (Tracing() && !var) TraceLine(u"' Error logging Move");
    else TraceLine(u"Call %s.Move(%ld, %s)", TraceName(), count, Var(var));
  }
  return GetInterface()->Move(count, start);
}

HRESULT _my_Recordset15::Requery(long options) {
  TraceLine(u"%s.Requery(%ld)", TraceName(), options);
  return GetInterface()->Requery(options);
}
HRESULT _my_Recordset15::UpdateBatch(long affect) {
  TraceLine(u"%s.UpdateBatch(%s)", TraceName(), NameOf(Names::Affect, affect));
  return GetInterface()->UpdateBatch(affect);
}
HRESULT _my_Recordset15::CancelBatch(long affect) {
  TraceLine(u"%s.CancelBatch(%s)", TraceName(), NameOf(Names::Affect, affect));
  return GetInterface()->CancelBatch(affect);
}

HRESULT _my_Recordset15::Supports(long options, VARIANT_BOOL* out) {
  // The options are a set of flags, so they are logged by their names; the answer itself goes to
  // 'out' and is not traced.
  auto names = FlagsOf(Flags::CursorOptions, options);
  if (Tracing() && !names) TraceLine(u"' Error logging Supports");
  else TraceLine(u"%s.Supports(%s)", TraceName(), names ? names->c_str() : u"");
  return GetInterface()->Supports(options, out);
}

HRESULT _my_Recordset15::Find(BSTR criteria, long skip, long direction, const VARIANT& start) {
  std::u16string c(com::BstrView(criteria));
  // As in Move, an omitted start shortens the line and is still passed on.
  if (start.vt == VT_ERROR && start.scode == DISP_E_PARAMNOTFOUND) {
    TraceLine(u"%s.Find(\"%s\", %ld, %s)", TraceName(), c.c_str(), skip, NameOf(Names::SearchDirection, direction));
  } else {
    auto var = AssignVariant(start);
    if (Tracing() && !var)
      TraceLine(u"' Error logging Find");
    else
      TraceLine(u"%s.Find(\"%s\", %ld, %s, %s)", TraceName(), c.c_str(), skip,
                NameOf(Names::SearchDirection, direction), Var(var));
  }
  return GetInterface()->Find(criteria, skip, direction, start);
}

HRESULT _my_Recordset15::Resync(long affect, long resync) {
  TraceLine(u"%s.Resync(%s, %s)", TraceName(), NameOf(Names::Affect, affect), NameOf(Names::Resync, resync));
  return GetInterface()->Resync(affect, resync);
}

HRESULT _my_Recordset15::Save(const VARIANT& destination, long format) {
  // A destination that is not a string is logged as empty text, while the call gets it unchanged.
  std::u16string d = destination.vt == VT_BSTR ? std::u16string(com::BstrView(destination.bstrVal)) : u"";
  auto f = FlagsOf(Flags::PersistFormat, format);
  TraceLine(u"%s.Save(\"%s\", %s)", TraceName(), d.c_str(), f ? f->c_str() : u"");
  return GetInterface()->Save(destination, format);
}

// The clone goes into the receiver with a trace name of its own; this wrapper keeps its recordset.
HRESULT _my_Recordset15::Clone(long lockType, _my_Recordset15& receiver) {
  TraceLine(u"Set %s = %s.Clone(%s)", receiver.TraceName(), TraceName(), NameOf(Names::LockType, lockType));
  dal::Recordset* rs = nullptr;
  HRESULT hr = GetInterface()->Clone(lockType, &rs);
  if (SUCCEEDED(hr)) receiver.SetInterface(rs);
  return hr;
}

HRESULT _my_Recordset15::NextRecordset() {
  TraceLine(u"%s.NextRecordset()", TraceName());
  dal::Recordset* next = nullptr;
  HRESULT hr = GetInterface()->NextRecordset(nullptr, &next);
  // Success with a null pointer means there are no more results, and the current recordset then
  // stays. Otherwise this wrapper goes on with the next one under the same trace name.
  if (SUCCEEDED(hr) && next) SetInterface(next);
  return hr;
}

HRESULT _my_Recordset15::Fields(_my_Fields& receiver) {
  TraceLine(u"Set %s = %s.Fields", receiver.TraceName(), TraceName());
  dal::Fields* f = nullptr;
  HRESULT hr = GetInterface()->get_Fields(&f);
  if (SUCCEEDED(hr)) receiver.SetInterface(f);
  return hr;
}

HRESULT _my_Recordset15::put_AbsolutePosition(long v) {
  Write(u"AbsolutePosition", NameOf(Names::Position, v));
  return GetInterface()->put_AbsolutePosition(v);
}

HRESULT _my_Recordset15::put_Bookmark(const VARIANT& v) {
  // The temporary name lives until the whole statement ends, long enough for Write to use it. A
  // missing name shows as an empty value here, without an error line.
  Write(u"Bookmark", Var(AssignVariant(v)));
  return GetInterface()->put_Bookmark(v);
}

HRESULT _my_Recordset15::put_Filter(const VARIANT& v) {
  auto var = AssignVariant(v);
  if (Tracing() && !var) TraceLine(u"' Error logging put_Filter");
  else Write(u"Filter", Var(var));
  return GetInterface()->put_Filter(v);
}

HRESULT _my_Recordset15::put_CursorLocation(long v) {
  Write(u"CursorLocation", NameOf(Names::CursorLocation, v));
  return GetInterface()->put_CursorLocation(v);
}

HRESULT _my_Recordset15::put_Sort(BSTR v) {
  // Quoted here because Write would log the text bare.
  TraceLine(u"%s.Sort = \"%s\"", TraceName(), std::u16string(com::BstrView(v)).c_str());
  return GetInterface()->put_Sort(v);
}

}  // namespace dbp
