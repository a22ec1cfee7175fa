// A small data-access object model: connections, commands with bound
// parameters, client-side static recordsets with their fields, provider
// properties and the errors of the last failure. Members carry the names,
// arguments and results scripts know from the classic object model and
// return HRESULTs; values are VARIANTs. Underneath sit SQLite (the embedded
// default), PostgreSQL and ODBC, chosen by the connection string.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "com/unknown.h"
#include "com/variant.h"
#include "dbaccess/numbers.h"

namespace dal {

// Reference-counted base of every object; the creator holds the first
// reference. An IUnknown, so an object can travel in a VT_UNKNOWN variant.
class Object : public IUnknown {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (!n) delete this;
    return n;
  }

 protected:
  virtual ~Object() = default;

 private:
  std::atomic<ULONG> refs_{1};
};
template <class T>
using Ref = com::ComPtr<T>;
template <class T, class... A>
Ref<T> Make(A&&... a) {
  return Ref<T>::Attach(new T(std::forward<A>(a)...));
}

// One error of the last failing call on a connection.
struct ErrorRecord {
  HRESULT number = 0;
  std::u16string source, description, helpFile, sqlState;
  long helpContext = 0, nativeError = 0;
};

class Error : public Object {
 public:
  explicit Error(ErrorRecord r) : r_(std::move(r)) {}
  HRESULT get_Number(long* out);
  HRESULT get_Source(BSTR* out);
  HRESULT get_Description(BSTR* out);
  HRESULT get_HelpFile(BSTR* out);
  HRESULT get_HelpContext(long* out);
  HRESULT get_SQLState(BSTR* out);
  HRESULT get_NativeError(long* out);

 private:
  ErrorRecord r_;
};

// The errors a connection keeps; shared with the collection handed out.
struct ErrorList {
  std::mutex mu;
  std::vector<ErrorRecord> list;
  void Set(std::vector<ErrorRecord> errors);
  std::vector<ErrorRecord> Get();
};

class Errors : public Object {
 public:
  explicit Errors(std::shared_ptr<ErrorList> list) : list_(std::move(list)) {}
  HRESULT get_Count(long* out);
  HRESULT get_Item(const VARIANT& index, Error** out);
  HRESULT Clear();

 private:
  std::shared_ptr<ErrorList> list_;
};

// Provider properties: a named bag; writes of writable entries reach the
// owner through its hook.
struct PropertyData {
  std::u16string name;
  long type = adBSTR;
  long attributes = adPropRead;
  com::Variant value;
};
struct PropertyBag {
  std::mutex mu;
  std::vector<PropertyData> items;
  std::function<HRESULT(const std::u16string& name, const VARIANT& value)> onPut;
  void Set(std::u16string name, long type, com::Variant value, bool writable = false);
};

class Property : public Object {
 public:
  Property(std::shared_ptr<PropertyBag> bag, std::size_t index) : bag_(std::move(bag)), index_(index) {}
  HRESULT get_Name(BSTR* out);
  HRESULT get_Type(long* out);
  HRESULT get_Attributes(long* out);
  HRESULT get_Value(VARIANT* out);
  HRESULT put_Value(const VARIANT& v);

 private:
  std::shared_ptr<PropertyBag> bag_;
  std::size_t index_;
};

class Properties : public Object {
 public:
  explicit Properties(std::shared_ptr<PropertyBag> bag) : bag_(std::move(bag)) {}
  HRESULT get_Count(long* out);
  HRESULT get_Item(const VARIANT& index, Property** out);
  HRESULT Refresh() { return S_OK; }

 private:
  std::shared_ptr<PropertyBag> bag_;
};

class Session;
class Recordset;
struct ConnectionState;

class Connection : public Object {
 public:
  Connection();
  ~Connection() override;
  HRESULT Open(BSTR connectionString, BSTR user, BSTR password, long options);
  HRESULT Close();
  HRESULT Cancel();
  // Runs a statement; *out gets a recordset when it returned rows (null
  // with adExecuteNoRecords or when it returned none).
  HRESULT Execute(BSTR text, VARIANT* recordsAffected, long options, Recordset** out);
  HRESULT BeginTrans(long* level);
  HRESULT CommitTrans();
  HRESULT RollbackTrans();
  HRESULT get_Errors(Errors** out);
  HRESULT OpenSchema(long schema, const VARIANT& restrictions, const VARIANT& schemaId, Recordset** out);
  HRESULT get_Properties(Properties** out);

  // The connection string with every password value masked.
  HRESULT get_ConnectionString(BSTR* out);
  HRESULT put_ConnectionString(BSTR v);
  HRESULT get_CommandTimeout(long* out);
  HRESULT put_CommandTimeout(long v);
  HRESULT get_ConnectionTimeout(long* out);
  HRESULT put_ConnectionTimeout(long v);
  HRESULT get_Version(BSTR* out);
  HRESULT get_DefaultDatabase(BSTR* out);
  HRESULT put_DefaultDatabase(BSTR v);
  HRESULT get_IsolationLevel(long* out);
  HRESULT put_IsolationLevel(long v);
  HRESULT get_Attributes(long* out);
  HRESULT get_CursorLocation(long* out);
  HRESULT put_CursorLocation(long v);
  HRESULT get_Mode(long* out);
  HRESULT put_Mode(long v);
  HRESULT get_Provider(BSTR* out);
  HRESULT put_Provider(BSTR v);
  HRESULT get_State(long* out);

  // For commands and recordsets of this connection.
  std::shared_ptr<ConnectionState> state() const { return st_; }

 private:
  HRESULT EndTrans(bool commit);
  std::shared_ptr<ConnectionState> st_;
};

class Parameter : public Object {
 public:
  HRESULT get_Name(BSTR* out);
  HRESULT put_Name(BSTR v);
  HRESULT get_Type(long* out);
  HRESULT put_Type(long v);
  HRESULT get_Direction(long* out);
  HRESULT put_Direction(long v);
  HRESULT get_Size(long* out);
  HRESULT put_Size(long v);
  HRESULT get_Value(VARIANT* out);
  HRESULT put_Value(const VARIANT& v);
  HRESULT get_Attributes(long* out);
  HRESULT put_Attributes(long v);
  HRESULT get_NumericScale(BYTE* out);
  HRESULT put_NumericScale(BYTE v);
  HRESULT get_Precision(BYTE* out);
  HRESULT put_Precision(BYTE v);

 private:
  friend class Command;
  mutable std::mutex mu_;
  std::u16string name_;
  long type_ = adEmpty, direction_ = adParamInput, size_ = 0, attributes_ = 0;
  BYTE scale_ = 0, precision_ = 0;
  com::Variant value_;
};

struct ParameterList {
  std::mutex mu;
  std::vector<Ref<Parameter>> items;
};

class Parameters : public Object {
 public:
  Parameters(std::shared_ptr<ParameterList> list, std::function<HRESULT()> refresh)
      : list_(std::move(list)), refresh_(std::move(refresh)) {}
  HRESULT get_Count(long* out);
  HRESULT get_Item(const VARIANT& index, Parameter** out);
  HRESULT Append(Parameter* p);
  HRESULT Delete(const VARIANT& index);
  HRESULT Refresh();

 private:
  std::shared_ptr<ParameterList> list_;
  std::function<HRESULT()> refresh_;
};

// How a statement runs: once as it comes; kept prepared on the connection for
// the next run of the same text (a command marked Prepared); or as one
// procedure call.
enum class RunAs { Once, Kept, Call };

class Command : public Object {
 public:
  Command();
  HRESULT get_CommandText(BSTR* out);
  HRESULT put_CommandText(BSTR v);
  HRESULT get_CommandTimeout(long* out);
  HRESULT put_CommandTimeout(long v);
  HRESULT get_Prepared(VARIANT_BOOL* out);
  HRESULT put_Prepared(VARIANT_BOOL v);
  HRESULT get_CommandType(long* out);
  HRESULT put_CommandType(long v);
  HRESULT get_Name(BSTR* out);
  HRESULT put_Name(BSTR v);
  HRESULT get_State(long* out);
  HRESULT putref_ActiveConnection(Connection* c);
  HRESULT get_Parameters(Parameters** out);
  // The parameter at a position, as get_Parameters and its get_Item give it,
  // without the collection.
  HRESULT get_ParameterItem(long index, Parameter** out);
  HRESULT CreateParameter(BSTR name, long type, long direction, long size, const VARIANT& value, Parameter** out);
  // Runs the command with its parameters (or 'params' when given: a value
  // or an array of values is not supported, only the collection).
  HRESULT Execute(VARIANT* recordsAffected, const VARIANT* params, long options, Recordset** out);
  HRESULT get_Properties(Properties** out);
  HRESULT Cancel();

  // The statement text and the bound values as they will run, and how: as a
  // procedure call, kept prepared (Prepared is set) or once.
  HRESULT Statement(std::u16string& sql, std::vector<com::Variant>& values, Ref<Connection>& conn, RunAs* how);

 private:
  HRESULT RefreshParameters();
  std::mutex mu_;
  std::u16string text_, name_;
  long timeout_ = 30, type_ = adCmdUnknown;
  bool prepared_ = false, executing_ = false;
  Ref<Connection> conn_;
  std::shared_ptr<ParameterList> params_;
  std::shared_ptr<PropertyBag> props_;
};

struct RecordsetState;

class Field : public Object {
 public:
  Field(std::shared_ptr<RecordsetState> rs, int column) : rs_(std::move(rs)), col_(column) {}
  HRESULT get_ActualSize(long* out);
  HRESULT get_Attributes(long* out);
  HRESULT get_DefinedSize(long* out);
  HRESULT get_Name(BSTR* out);
  HRESULT get_Type(long* out);
  HRESULT get_Value(VARIANT* out);
  HRESULT put_Value(const VARIANT& v);
  HRESULT get_Precision(BYTE* out);
  HRESULT get_NumericScale(BYTE* out);
  HRESULT get_OriginalValue(VARIANT* out);
  HRESULT get_UnderlyingValue(VARIANT* out);
  HRESULT get_Properties(Properties** out);

 private:
  std::shared_ptr<RecordsetState> rs_;
  int col_;
};

class Fields : public Object {
 public:
  explicit Fields(std::shared_ptr<RecordsetState> rs) : rs_(std::move(rs)) {}
  HRESULT get_Count(long* out);
  HRESULT get_Item(const VARIANT& index, Field** out);

 private:
  std::shared_ptr<RecordsetState> rs_;
};

class Recordset : public Object {
 public:
  Recordset();
  ~Recordset() override;
  // source: a text (statement or table name); activeConnection: a
  // connection object (VT_UNKNOWN / VT_DISPATCH holding one), or missing when
  // the recordset already has one or a command as its source.
  HRESULT Open(const VARIANT& source, const VARIANT& activeConnection, long cursorType, long lockType,
               long options);
  HRESULT putref_Source(Command* command);
  HRESULT get_Source(VARIANT* out);
  HRESULT Close();
  HRESULT Cancel();
  HRESULT Requery(long options);
  HRESULT Resync(long affect, long resync);
  HRESULT NextRecordset(VARIANT* recordsAffected, Recordset** out);
  HRESULT Clone(long lockType, Recordset** out);
  HRESULT Move(long count, const VARIANT& start);
  HRESULT MoveFirst();
  HRESULT MoveLast();
  HRESULT MoveNext();
  HRESULT MovePrevious();
  HRESULT get_BOF(VARIANT_BOOL* out);
  HRESULT get_EOF(VARIANT_BOOL* out);
  HRESULT get_AbsolutePosition(long* out);
  HRESULT put_AbsolutePosition(long v);
  HRESULT get_Bookmark(VARIANT* out);
  HRESULT put_Bookmark(const VARIANT& v);
  HRESULT get_RecordCount(long* out);
  HRESULT get_Fields(Fields** out);
  // The value of the current row's field (by index or name) as get_Fields,
  // get_Item and get_Value give it; false, with nothing recorded, where one
  // of them would fail.
  bool ReadCurrent(const VARIANT& index, VARIANT* out);
  // Field lists name fields by index (VT_I4) or name (VT_BSTR).
  HRESULT AddNew(const std::vector<com::Variant>* fields, const std::vector<com::Variant>* values);
  HRESULT Update(const std::vector<com::Variant>* fields, const std::vector<com::Variant>* values);
  HRESULT CancelUpdate();
  HRESULT Delete(long affect);
  HRESULT UpdateBatch(long affect);
  HRESULT CancelBatch(long affect);
  HRESULT get_EditMode(long* out);
  HRESULT get_Filter(VARIANT* out);
  HRESULT put_Filter(const VARIANT& v);
  HRESULT get_Sort(BSTR* out);
  HRESULT put_Sort(BSTR v);
  HRESULT Find(BSTR criteria, long skip, long direction, const VARIANT& start);
  HRESULT Supports(long options, VARIANT_BOOL* out);
  HRESULT Save(const VARIANT& destination, long format);
  HRESULT get_ActiveConnection(VARIANT* out);
  HRESULT putref_ActiveConnection(Connection* c);
  HRESULT get_CursorLocation(long* out);
  HRESULT put_CursorLocation(long v);
  HRESULT get_CacheSize(long* out);
  HRESULT put_CacheSize(long v);
  HRESULT get_CursorType(long* out);
  HRESULT put_CursorType(long v);
  HRESULT get_LockType(long* out);
  HRESULT put_LockType(long v);
  HRESULT get_MaxRecords(long* out);
  HRESULT put_MaxRecords(long v);
  HRESULT get_AbsolutePage(long* out);
  HRESULT put_AbsolutePage(long v);
  HRESULT get_PageSize(long* out);
  HRESULT put_PageSize(long v);
  HRESULT get_PageCount(long* out);
  HRESULT get_Status(long* out);
  HRESULT get_State(long* out);
  HRESULT get_MarshalOptions(long* out);
  HRESULT put_MarshalOptions(long v);
  HRESULT get_StayInSync(VARIANT_BOOL* out);
  HRESULT get_Properties(Properties** out);

  std::shared_ptr<RecordsetState> state() const { return st_; }

 private:
  explicit Recordset(std::shared_ptr<RecordsetState> st) : st_(std::move(st)) {}
  std::shared_ptr<RecordsetState> st_;
};

// A connection string with the values of Password and PWD masked, for logs.
std::u16string MaskPasswords(std::u16string_view text);

// The connection a variant names (VT_UNKNOWN holding a Connection), or null.
Connection* ConnectionOf(const VARIANT& v);
// A variant holding a connection (VT_UNKNOWN with a new reference).
com::Variant ConnectionVariant(Connection* c);

}  // namespace dal
