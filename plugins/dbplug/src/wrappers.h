// Traced holders of data-access objects: each forwards a member unchanged
// and, with the trace on, first writes the line of a program that would
// repeat the call. Members returning an object fill a holder made before.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "dbaccess/dal.h"
#include "trace.h"

namespace dbp {

// Declared ahead because _my_ADO::Properties names it, while the class itself derives from _my_ADO
// through _my_Holder and so cannot be complete at that point.
class _my_Properties;

// Common base that is no template: it keeps the held object as a plain dal::Object* together with
// the class name and serial, so that naming, tracing and release are written once. The typed view
// of the pointer is added by _my_Holder.
class _my_ADO {
 public:
  explicit _my_ADO(const char16_t* adoClass);
  virtual ~_my_ADO();
  // held_ is a raw pointer that stands for a reference. A copied holder would name the same
  // reference a second time, with nothing to tell which of the two has to release it.
  _my_ADO(const _my_ADO&) = delete;
  _my_ADO& operator=(const _my_ADO&) = delete;
  void NoteCreated();
  // The held object's name in the trace ("Recordset12"), made the first
  // time the trace needs it.
  const std::u16string& GetTraceName() const;
  // The name for a trace line: empty while the trace is off, so that a
  // call pays nothing for the line it does not write.
  const char16_t* TraceName() const { return Tracing() ? GetTraceName().c_str() : u""; }
  unsigned long Serial() const { return serial_; }
  // Releases the held object; -1 when nothing is held.
  long Release();
  HRESULT Properties(_my_Properties& receiver);
  // The forwarding members below go through GetInterface() without testing it, so a holder must
  // hold something before one of them is called. This is the test for a caller that cannot be
  // sure.
  bool Holds() const { return held_ != nullptr; }

 protected:
  // SetInterface passes its typed pointer here as dal::Object*, so a T used with _my_Holder has to
  // derive from dal::Object.
  void Adopt(dal::Object* p);
  // Called ahead of the forwarded read, so it is given the property's name but neither the value
  // nor the result.
  void Read(const char16_t* property) const;
  // Takes the value as finished text. A caller that builds the text without asking Tracing() first
  // pays for it even when no line is written.
  void Write(const char16_t* property, const std::u16string& value) const;
  // Null means that nothing is held. Otherwise it must point to the type of the derived holder,
  // since GetInterface() casts it back unchecked.
  dal::Object* held_ = nullptr;
  // A pointer and not a copy, so the text must outlive the holder. The classes below pass string
  // literals, which last as long as the program.
  const char16_t* class_;
  unsigned long serial_;

 private:
  // Mutable because GetTraceName() is const and yet makes the name on first use. A once_flag lets
  // threads that ask at the same moment share one creation instead of racing on name_.
  mutable std::once_flag named_;
  // GetTraceName() hands out a reference to this string and TraceName() a pointer into it. The
  // text must therefore stay unchanged once made, and neither may be used after the holder is
  // gone.
  mutable std::u16string name_;
};

// Adds the type to _my_ADO and no state of its own. The inherited constructor lets a derived class
// pass its name straight through, as in _my_Holder(u"Property").
template <class T>
class _my_Holder : public _my_ADO {
 public:
  using _my_ADO::_my_ADO;
  // Takes over the reference the caller holds.
  void SetInterface(T* p) { Adopt(p); }
  // An unchecked downcast, right because SetInterface accepts a T* alone; a derived class that
  // calls Adopt itself must keep to that type. The pointer is borrowed: no reference is added, so
  // it must not be used after Release().
  T* GetInterface() const { return static_cast<T*>(held_); }
  // Reaches the held object directly. A call made this way skips the Read or Write of the holder's
  // own member and leaves no line from it.
  T* operator->() const { return GetInterface(); }
};

class _my_Property : public _my_Holder<dal::Property> {
 public:
  _my_Property() : _my_Holder(u"Property") {}
  // The trace line comes before the forward, so a read that fails still shows in the trace. The
  // HRESULT goes back to the caller as it came. The other getters in this header follow the same
  // order.
  HRESULT get_Value(VARIANT* v) { Read(u"Value"); return GetInterface()->get_Value(v); }
  HRESULT get_Name(BSTR* v) { Read(u"Name"); return GetInterface()->get_Name(v); }
  HRESULT get_Type(long* v) { Read(u"Type"); return GetInterface()->get_Type(v); }
  HRESULT get_Attributes(long* v) { Read(u"Attributes"); return GetInterface()->get_Attributes(v); }
  // Forwards without calling Write, so the new value does not reach the trace from here. The other
  // setters whose bodies stand in this header do the same.
  HRESULT put_Value(const VARIANT& v) { return GetInterface()->put_Value(v); }
};

class _my_Properties : public _my_Holder<dal::Properties> {
 public:
  _my_Properties() : _my_Holder(u"Properties") {}
  HRESULT get_Count(long* v) { Read(u"Count"); return GetInterface()->get_Count(v); }
  // The item arrives in a holder and not as a bare pointer, so that reads made on it are traced in
  // their turn.
  HRESULT get_Item(const VARIANT& index, _my_Property& receiver);
  HRESULT Refresh() { return GetInterface()->Refresh(); }
};

// Has no readers of its own: the details of an error are reached through operator-> or
// GetInterface(), and so without trace lines.
class _my_Error : public _my_Holder<dal::Error> {
 public:
  _my_Error() : _my_Holder(u"Error") {}
};

class _my_Errors : public _my_Holder<dal::Errors> {
 public:
  _my_Errors() : _my_Holder(u"Errors") {}
  HRESULT get_Count(long* v) { Read(u"Count"); return GetInterface()->get_Count(v); }
  HRESULT get_Item(const VARIANT& index, _my_Error& receiver);
  HRESULT Clear();
};

class _my_Field : public _my_Holder<dal::Field> {
 public:
  _my_Field() : _my_Holder(u"Field") {}
  HRESULT get_Value(VARIANT* v) { Read(u"Value"); return GetInterface()->get_Value(v); }
  HRESULT put_Value(const VARIANT& v);
  HRESULT get_Name(BSTR* v) { Read(u"Name"); return GetInterface()->get_Name(v); }
  HRESULT get_Type(long* v) { Read(u"Type"); return GetInterface()->get_Type(v); }
  HRESULT get_ActualSize(long* v) { Read(u"ActualSize"); return GetInterface()->get_ActualSize(v); }
  HRESULT get_Attributes(long* v) { Read(u"Attributes"); return GetInterface()->get_Attributes(v); }
  HRESULT get_DefinedSize(long* v) { Read(u"DefinedSize"); return GetInterface()->get_DefinedSize(v); }
  // Precision and scale are single bytes, unlike the long of the sizes and attributes. The pointer
  // is passed on as it is, so the caller's variable must be a BYTE.
  HRESULT get_Precision(BYTE* v) { Read(u"Precision"); return GetInterface()->get_Precision(v); }
  HRESULT get_NumericScale(BYTE* v) { Read(u"NumericScale"); return GetInterface()->get_NumericScale(v); }
  HRESULT get_OriginalValue(VARIANT* v) { Read(u"OriginalValue"); return GetInterface()->get_OriginalValue(v); }
  HRESULT get_UnderlyingValue(VARIANT* v) { Read(u"UnderlyingValue"); return GetInterface()->get_UnderlyingValue(v); }
};

class _my_Fields : public _my_Holder<dal::Fields> {
 public:
  _my_Fields() : _my_Holder(u"Fields") {}
  HRESULT get_Count(long* v) { Read(u"Count"); return GetInterface()->get_Count(v); }
  HRESULT get_Item(const VARIANT& index, _my_Field& receiver);
};

class _my_Parameter : public _my_Holder<dal::Parameter> {
 public:
  _my_Parameter() : _my_Holder(u"Parameter") {}
  HRESULT get_Name(BSTR* v) { Read(u"Name"); return GetInterface()->get_Name(v); }
  HRESULT get_Value(VARIANT* v) { Read(u"Value"); return GetInterface()->get_Value(v); }
  HRESULT get_Direction(long* v) { Read(u"Direction"); return GetInterface()->get_Direction(v); }
  HRESULT get_Precision(BYTE* v) { Read(u"Precision"); return GetInterface()->get_Precision(v); }
  HRESULT get_NumericScale(BYTE* v) { Read(u"NumericScale"); return GetInterface()->get_NumericScale(v); }
  HRESULT get_Size(long* v) { Read(u"Size"); return GetInterface()->get_Size(v); }
  HRESULT get_Attributes(long* v) { Read(u"Attributes"); return GetInterface()->get_Attributes(v); }
  HRESULT get_Type(long* v) { Read(u"Type"); return GetInterface()->get_Type(v); }
  HRESULT put_Precision(BYTE v);
  HRESULT put_NumericScale(BYTE v);
  HRESULT put_Attributes(long v);
  HRESULT put_Value(const VARIANT& v) { return GetInterface()->put_Value(v); }
  HRESULT put_Direction(long v) { return GetInterface()->put_Direction(v); }
  HRESULT put_Size(long v) { return GetInterface()->put_Size(v); }
  HRESULT put_Type(long v) { return GetInterface()->put_Type(v); }
  HRESULT put_Name(BSTR v) { return GetInterface()->put_Name(v); }
};

class _my_Parameters : public _my_Holder<dal::Parameters> {
 public:
  _my_Parameters() : _my_Holder(u"Parameters") {}
  HRESULT get_Count(long* v) { Read(u"Count"); return GetInterface()->get_Count(v); }
  HRESULT get_Item(const VARIANT& index, _my_Parameter& receiver);
  HRESULT Refresh();
  HRESULT Append(_my_Parameter& p);
  HRESULT Delete(const VARIANT& index);
};

// Declared ahead for _my_Connection, whose Execute and OpenSchema take it by pointer and by
// reference; neither needs the complete class.
class _my_Recordset15;

class _my_Connection : public _my_Holder<dal::Connection> {
 public:
  _my_Connection() : _my_Holder(u"Connection") {}
  HRESULT Open(BSTR connection, BSTR user, BSTR password, long options);
  HRESULT Close();
  // The receiver is a pointer here, but a reference in OpenSchema and in _my_Command::Execute.
  // This signature can therefore express a call that wants no recordset.
  HRESULT Execute(BSTR text, long options, _my_Recordset15* receiver);
  HRESULT BeginTrans();
  HRESULT CommitTrans();
  HRESULT RollbackTrans();
  HRESULT Cancel();
  HRESULT Errors(_my_Errors& receiver);
  HRESULT OpenSchema(long schema, _my_Recordset15& receiver);
  HRESULT put_Mode(long v);
  // Read is given the property's name alone; the string that comes back, which may carry a
  // password, is not passed to the trace.
  HRESULT get_ConnectionString(BSTR* v) { Read(u"ConnectionString"); return GetInterface()->get_ConnectionString(v); }
  HRESULT get_CommandTimeout(long* v) { Read(u"CommandTimeout"); return GetInterface()->get_CommandTimeout(v); }
  HRESULT get_ConnectionTimeout(long* v) { Read(u"ConnectionTimeout"); return GetInterface()->get_ConnectionTimeout(v); }
  HRESULT get_Version(BSTR* v) { Read(u"Version"); return GetInterface()->get_Version(v); }
  HRESULT get_DefaultDatabase(BSTR* v) { Read(u"DefaultDatabase"); return GetInterface()->get_DefaultDatabase(v); }
  HRESULT get_IsolationLevel(long* v) { Read(u"IsolationLevel"); return GetInterface()->get_IsolationLevel(v); }
  HRESULT get_Attributes(long* v) { Read(u"Attributes"); return GetInterface()->get_Attributes(v); }
  HRESULT get_CursorLocation(long* v) { Read(u"CursorLocation"); return GetInterface()->get_CursorLocation(v); }
  HRESULT get_Mode(long* v) { Read(u"Mode"); return GetInterface()->get_Mode(v); }
  HRESULT get_Provider(BSTR* v) { Read(u"Provider"); return GetInterface()->get_Provider(v); }
  HRESULT get_State(long* v) { Read(u"State"); return GetInterface()->get_State(v); }
  HRESULT put_ConnectionString(BSTR v) { return GetInterface()->put_ConnectionString(v); }
  HRESULT put_CommandTimeout(long v) { return GetInterface()->put_CommandTimeout(v); }
  HRESULT put_ConnectionTimeout(long v) { return GetInterface()->put_ConnectionTimeout(v); }
  HRESULT put_DefaultDatabase(BSTR v) { return GetInterface()->put_DefaultDatabase(v); }
  HRESULT put_IsolationLevel(long v) { return GetInterface()->put_IsolationLevel(v); }
  HRESULT put_CursorLocation(long v) { return GetInterface()->put_CursorLocation(v); }
  HRESULT put_Provider(BSTR v) { return GetInterface()->put_Provider(v); }
};

class _my_Command : public _my_Holder<dal::Command> {
 public:
  _my_Command() : _my_Holder(u"Command") {}
  // Skipped when the same connection is set already.
  HRESULT putref_ActiveConnection(_my_Connection& c);
  HRESULT put_CommandText(BSTR v);
  HRESULT put_CommandTimeout(long v);
  HRESULT put_Prepared(VARIANT_BOOL v);
  HRESULT put_CommandType(long v);
  HRESULT put_Name(BSTR v);
  HRESULT Execute(long options, _my_Recordset15& receiver);
  HRESULT CreateParameter(BSTR name, long type, long direction, long size, const VARIANT& value,
                          _my_Parameter& receiver);
  HRESULT Parameters(_my_Parameters& receiver);
  // Parameters(collection) and its get_Item(index, receiver); untraced, the
  // collection is skipped.
  HRESULT ParameterItem(_my_Parameters& collection, long index, _my_Parameter& receiver);
  HRESULT get_CommandText(BSTR* v) { Read(u"CommandText"); return GetInterface()->get_CommandText(v); }
  HRESULT get_CommandTimeout(long* v) { Read(u"CommandTimeout"); return GetInterface()->get_CommandTimeout(v); }
  HRESULT get_Prepared(VARIANT_BOOL* v) { Read(u"Prepared"); return GetInterface()->get_Prepared(v); }
  HRESULT get_CommandType(long* v) { Read(u"CommandType"); return GetInterface()->get_CommandType(v); }
  HRESULT get_Name(BSTR* v) { Read(u"Name"); return GetInterface()->get_Name(v); }
  HRESULT get_State(long* v) { Read(u"State"); return GetInterface()->get_State(v); }

 private:
  // The largest unsigned long, set aside to mean that no connection was set. A connection's serial
  // must not take this value.
  static constexpr unsigned long kNoConnection = ~0ul;
  // Starts as kNoConnection so that the first connection set cannot look like a repeat. A serial
  // is kept because a later holder may be built at the address of one that is gone, and addresses
  // would then compare equal. Set the connection through this holder: a call through operator->
  // does not update the field.
  unsigned long activeConnection_ = kNoConnection;   // serial of the connection set
};

class _my_Recordset15 : public _my_Holder<dal::Recordset> {
 public:
  _my_Recordset15() : _my_Holder(u"Recordset") {}
  HRESULT Open(const VARIANT& source, const VARIANT& connection, long cursorType, long lockType, long options) {
    return GetInterface()->Open(source, connection, cursorType, lockType, options);
  }
  // The two lists run in parallel: the value at a position belongs to the field at the same
  // position.
  HRESULT AddNew(const std::vector<com::Variant>* fields, const std::vector<com::Variant>* values);
  HRESULT Update();
  HRESULT CancelUpdate();
  HRESULT Close();
  HRESULT MoveNext();
  HRESULT MovePrevious();
  HRESULT MoveFirst();
  HRESULT MoveLast();
  HRESULT Delete(long affect);
  HRESULT Move(long count, const VARIANT& start);
  HRESULT Requery(long options);
  HRESULT UpdateBatch(long affect);
  HRESULT CancelBatch(long affect);
  HRESULT Supports(long options, VARIANT_BOOL* out);
  HRESULT Find(BSTR criteria, long skip, long direction, const VARIANT& start);
  HRESULT Resync(long affect, long resync);
  HRESULT Save(const VARIANT& destination, long format);
  HRESULT Clone(long lockType, _my_Recordset15& receiver);
  // Replaces the held recordset with the next result when there is one.
  HRESULT NextRecordset();
  HRESULT Fields(_my_Fields& receiver);
  HRESULT put_AbsolutePosition(long v);
  HRESULT put_Bookmark(const VARIANT& v);
  HRESULT put_Filter(const VARIANT& v);
  HRESULT put_CursorLocation(long v);
  HRESULT put_Sort(BSTR v);
  HRESULT Cancel() { return GetInterface()->Cancel(); }
  // Takes the bare object, unlike _my_Command::putref_ActiveConnection, which takes a holder. A
  // caller that has a _my_Command passes its GetInterface().
  HRESULT putref_Source(dal::Command* c) { return GetInterface()->putref_Source(c); }
  HRESULT putref_ActiveConnection(dal::Connection* c) { return GetInterface()->putref_ActiveConnection(c); }

// DBP_READ(long, State) becomes get_State(long* v), which calls Read(u"" "State"); the adjacent
// literals join into u"State". Name is used just with # and ##, which keep an argument from being
// expanded. That matters for EOF, a macro of <cstdio>: used plainly, it would be replaced by its
// number.
#define DBP_READ(Type, Name) \
  HRESULT get_##Name(Type* v) { Read(u"" #Name); return GetInterface()->get_##Name(v); }
  // ActiveConnection and Source are read into a VARIANT and not into a holder, so calls on an
  // object found inside are not traced by this layer.
  DBP_READ(long, AbsolutePosition)
  DBP_READ(VARIANT, ActiveConnection)
  DBP_READ(VARIANT_BOOL, BOF)
  DBP_READ(VARIANT, Bookmark)
  DBP_READ(long, CacheSize)
  DBP_READ(long, CursorType)
  DBP_READ(VARIANT_BOOL, EOF)
  DBP_READ(long, LockType)
  DBP_READ(long, MaxRecords)
  DBP_READ(long, RecordCount)
  DBP_READ(VARIANT, Source)
  DBP_READ(long, AbsolutePage)
  DBP_READ(long, EditMode)
  DBP_READ(VARIANT, Filter)
  DBP_READ(long, PageCount)
  DBP_READ(long, PageSize)
  DBP_READ(BSTR, Sort)
  DBP_READ(long, Status)
  DBP_READ(long, State)
  DBP_READ(long, CursorLocation)
  DBP_READ(long, MarshalOptions)
  DBP_READ(VARIANT_BOOL, StayInSync)
#undef DBP_READ
  HRESULT put_CacheSize(long v) { return GetInterface()->put_CacheSize(v); }
  // To make one of these settings appear in the trace, call Write with the value as text before
  // the forward, which keeps the line ahead of the call as in the getters.
  HRESULT put_CursorType(long v) { return GetInterface()->put_CursorType(v); }
  HRESULT put_LockType(long v) { return GetInterface()->put_LockType(v); }
  HRESULT put_MaxRecords(long v) { return GetInterface()->put_MaxRecords(v); }
  HRESULT put_AbsolutePage(long v) { return GetInterface()->put_AbsolutePage(v); }
  HRESULT put_PageSize(long v) { return GetInterface()->put_PageSize(v); }
  HRESULT put_MarshalOptions(long v) { return GetInterface()->put_MarshalOptions(v); }
};

}  // namespace dbp
