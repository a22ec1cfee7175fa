// Commands: a statement, table or procedure with a parameter collection,
// run on the connection last set as active. Parameter values are bound in
// the order of the collection.
#include "model.h"
#include "platform/text.h"

namespace dal {

namespace {

// Turns a command's text, type and parameters into a statement and runs it on the active
// connection. Execute has Statement copy the settings, collect the values and resolve the text,
// then passes the result to the connection's Run and on to DeliverResults, which serves the
// caller's outputs. The parameter list has its own mutex and is shared with the collections handed
// out, so changes made through those show in the next run. The command's mutex is held for short
// copies only and is free during a run, so that state queries and Cancel can get in.
HRESULT NoConnection() {
  return Raise(adErrInvalidConnection,
               u"The connection cannot be used to perform this operation. It is either closed or invalid in this "
               u"context.");
}

}  // namespace

// Both are created here and not replaced by any method, so the code below uses the pointers
// without a null check or the command's mutex.
Command::Command() : params_(std::make_shared<ParameterList>()), props_(std::make_shared<PropertyBag>()) {}

HRESULT Command::get_CommandText(BSTR* out) {
  std::lock_guard<std::mutex> g(mu_);
  return PutText(out, text_);
}
HRESULT Command::put_CommandText(BSTR v) {
  std::lock_guard<std::mutex> g(mu_);
  text_ = com::BstrView(v);
  return S_OK;
}
HRESULT Command::get_CommandTimeout(long* out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::mutex> g(mu_);
  *out = timeout_;
  return S_OK;
}
HRESULT Command::put_CommandTimeout(long v) {
  if (v < 0) return Raise(adErrInvalidArgument, u"The command timeout cannot be negative.");
  std::lock_guard<std::mutex> g(mu_);
  timeout_ = v;
  return S_OK;
}
HRESULT Command::get_Prepared(VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::mutex> g(mu_);
  *out = prepared_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}
HRESULT Command::put_Prepared(VARIANT_BOOL v) {
  std::lock_guard<std::mutex> g(mu_);
  // Any nonzero value counts as true: a 1 is stored as true and reads back as VARIANT_TRUE, which
  // is -1.
  prepared_ = v != VARIANT_FALSE;
  return S_OK;
}
HRESULT Command::get_CommandType(long* out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::mutex> g(mu_);
  *out = type_;
  return S_OK;
}
HRESULT Command::put_CommandType(long v) {
  // The type must be exactly one of these values, not a mask: adCmdText | adExecuteNoRecords
  // (0x81) is refused. Such flags belong in the options of Execute.
  if (v != adCmdUnspecified && v != adCmdText && v != adCmdTable && v != adCmdStoredProc && v != adCmdUnknown &&
      v != adCmdFile && v != adCmdTableDirect)
    return Raise(adErrInvalidArgument,
                 u"Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.");
  std::lock_guard<std::mutex> g(mu_);
  type_ = v;
  return S_OK;
}
HRESULT Command::get_Name(BSTR* out) {
  std::lock_guard<std::mutex> g(mu_);
  return PutText(out, name_);
}
HRESULT Command::put_Name(BSTR v) {
  std::lock_guard<std::mutex> g(mu_);
  name_ = com::BstrView(v);
  return S_OK;
}
HRESULT Command::get_State(long* out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::mutex> g(mu_);
  *out = executing_ ? adStateExecuting : adStateClosed;
  return S_OK;
}

HRESULT Command::putref_ActiveConnection(Connection* c) {
  std::lock_guard<std::mutex> g(mu_);
  // The command holds a reference to the connection. Null detaches it, after which Statement fails
  // with NoConnection.
  conn_ = c;
  return S_OK;
}

HRESULT Command::get_Parameters(Parameters** out) {
  if (!out) return E_POINTER;
  // The callback owns a reference, so the command lives as long as a collection that may still
  // call Refresh. There is no cycle, since the command keeps the list and not the collection.
  Ref<Command> self(this);
  *out = Make<Parameters>(params_, [self] { return self->RefreshParameters(); }).Detach();
  return S_OK;
}

HRESULT Command::get_Properties(Properties** out) {
  if (!out) return E_POINTER;
  *out = Make<Properties>(props_).Detach();
  return S_OK;
}

HRESULT Command::CreateParameter(BSTR name, long type, long direction, long size, const VARIANT& value,
                                 Parameter** out) {
  if (!out) return E_POINTER;
  if (direction < adParamUnknown || direction > adParamReturnValue || size < 0)
    return Raise(adErrInvalidArgument,
                 u"Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.");
  Ref<Parameter> p = Make<Parameter>();
  // Written without the parameter's mutex, as nobody else can see the new object yet. It joins the
  // command only when the caller appends it to the collection.
  p->name_ = com::BstrView(name);
  p->type_ = type;
  p->direction_ = direction;
  p->size_ = size;
  // An omitted optional argument arrives as VT_ERROR with DISP_E_PARAMNOTFOUND. It is no value, so
  // value_ stays in its initial state.
  if (!(value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND)) VariantCopy(&p->value_, &value);
  *out = p.Detach();
  return S_OK;
}

HRESULT Command::Statement(std::u16string& sql, std::vector<com::Variant>& values, Ref<Connection>& conn,
                           RunAs* how) {
  std::u16string text;
  long type;
  bool prepared;
  {
    // Copies all settings in one go, so that a setter on another thread cannot mix old and new
    // ones within a run.
    std::lock_guard<std::mutex> g(mu_);
    conn = conn_;
    text = text_;
    type = type_;
    prepared = prepared_;
  }
  if (!conn) return NoConnection();
  std::shared_ptr<Session> s = conn->state()->Live();
  if (!s) return conn->state()->Closed();
  {
    // Held for the whole loop so that the number and order of the values fit one state of the
    // list. Each getter locks its parameter inside this lock, the same order as in
    // Parameters::get_Item.
    std::lock_guard<std::mutex> g(params_->mu);
    values.reserve(values.size() + params_->items.size());
    for (const Ref<Parameter>& p : params_->items) {
      long dir;
      p->get_Direction(&dir);
      // The other directions pass, adParamInputOutput included, and contribute their value as
      // input.
      if (dir == adParamOutput || dir == adParamReturnValue)
        return conn->state()->Fail(adErrFeatureNotAvailable,
                                   u"Output and return-value parameters are not supported by this provider.");
      // Fills the new element in place; its position in the vector is the position it binds to.
      p->get_Value(&values.emplace_back());
    }
  }
  if (text.empty()) return conn->state()->Fail(adErrInvalidArgument, u"Command text was not set for the command object.");
  // A procedure call takes precedence over Prepared: when both hold, the command runs as
  // RunAs::Call.
  bool call = false;
  // An unspecified type (-1) is resolved as adCmdUnknown (8). The number of values goes along as
  // well, and sql receives the text to run.
  HRESULT hr = SourceStatement(*s, text, type == adCmdUnspecified ? adCmdUnknown : type,
                               static_cast<int>(values.size()), sql, &call);
  if (FAILED(hr)) return conn->state()->Fail(hr, SourceFailure(hr));
  *how = call ? RunAs::Call : prepared ? RunAs::Kept : RunAs::Once;
  return S_OK;
}

HRESULT Command::Execute(VARIANT* recordsAffected, const VARIANT*, long options, Recordset** out) {
  // Cleared first, so that the caller finds null after any failure below.
  if (out) *out = nullptr;
  std::u16string sql;
  std::vector<com::Variant> values;
  Ref<Connection> conn;
  RunAs how = RunAs::Once;
  HRESULT hr = Statement(sql, values, conn, &how);
  if (FAILED(hr)) return hr;
  std::vector<ResultSet> results;
  {
    // Locked for the flag only. Holding the mutex across Run would block get_State and Cancel
    // until the statement ended.
    std::lock_guard<std::mutex> g(mu_);
    executing_ = true;
  }
  hr = conn->state()->Run(sql, values, results, how);
  {
    // Reset before hr is looked at, so a failed run does not leave the command reported as
    // executing.
    std::lock_guard<std::mutex> g(mu_);
    executing_ = false;
  }
  if (FAILED(hr)) return hr;
  return DeliverResults(results, conn.Get(), this, sql, how, options, recordsAffected, out);
}

HRESULT Command::Cancel() {
  Ref<Connection> c;
  {
    std::lock_guard<std::mutex> g(mu_);
    c = conn_;
  }
  // Called on a local reference with the mutex released, so the connection stays alive even if the
  // active one is changed meanwhile. Its result is dropped, and without a connection Cancel
  // succeeds too.
  if (c) c->Cancel();
  return S_OK;
}

HRESULT Command::RefreshParameters() {
  Ref<Connection> conn;
  std::u16string text;
  {
    std::lock_guard<std::mutex> g(mu_);
    conn = conn_;
    text = text_;
  }
  if (!conn) return NoConnection();
  std::shared_ptr<Session> s = conn->state()->Live();
  if (!s) return conn->state()->Closed();
  int n = 0;
  Failure f;
  {
    // The session's mutex guards the count and is released before the list is locked, so the two
    // are not held together.
    std::lock_guard<std::mutex> g(s->mu);
    if (!s->CountParameters(text, n, f)) return conn->state()->Fail(f);
  }
  std::lock_guard<std::mutex> g(params_->mu);
  // Reached only after a successful count, so a failure leaves the old parameters in place.
  // Parameter objects already handed out live on but no longer belong to the command.
  params_->items.clear();
  for (int i = 0; i < n; ++i) {
    Ref<Parameter> p = Make<Parameter>();
    // Names count from 1 and positions from 0: for n = 2 the list holds Param1 at 0 and Param2 at
    // 1. Values are left for the caller to set.
    p->name_ = u"Param" + plat::Utf8ToU16(std::to_string(i + 1));
    p->type_ = adVarWChar;
    params_->items.push_back(p);
  }
  return S_OK;
}

}  // namespace dal
