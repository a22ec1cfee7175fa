// Connections: opening a session of the provider the string names, running
// statements and transactions, the errors of the last failure, properties.
#include "com/errorinfo.h"
#include "model.h"
#include "platform/text.h"

namespace dal {

namespace {

// Publishes source and text as the calling thread's COM error information. When the error object
// cannot be created it returns quietly, because the caller's HRESULT still reports the failure.
void SetThreadError(std::u16string_view source, std::u16string_view text) {
  ICreateErrorInfo* create = nullptr;
  if (FAILED(CreateErrorInfo(&create))) return;
  // Copies are made because a string_view need not end in a null character, while SetSource and
  // SetDescription read up to one.
  std::u16string s(source), t(text);
  create->SetSource(s.c_str());
  create->SetDescription(t.c_str());
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
    SetErrorInfo(0, info);
    // SetErrorInfo holds its own reference, so both references taken here, info and create, have
    // to be released or the error object leaks.
    info->Release();
  }
  create->Release();
}

}  // namespace

// Answers for IUnknown alone. Other interfaces get E_NOINTERFACE with *out nulled, as COM callers
// expect.
HRESULT Object::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid != IID_IUnknown) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // This reference belongs to the caller, who has to release it.
  AddRef();
  *out = static_cast<IUnknown*>(this);
  return S_OK;
}

// Returns hr unchanged, so a method can record the error and leave in one return statement.
HRESULT Raise(HRESULT hr, std::u16string_view text) {
  SetThreadError(u"Data access", text);
  return hr;
}

// Copies the session pointer under mu, so the caller's session stays alive even if Close takes it
// out of the state meanwhile. The result is null while closed and also while Open is still
// connecting. The caller must not hold mu, which is not recursive.
std::shared_ptr<Session> ConnectionState::Live() {
  std::lock_guard<std::mutex> g(mu);
  return state == adStateOpen ? session : nullptr;
}

// Does not lock mu: Open and several setters call it while they hold that mutex, and locking it
// again would deadlock. It returns the failure's code so that callers can pass it straight on.
HRESULT ConnectionState::Fail(const Failure& f) {
  ErrorRecord r;
  r.number = f.hr;
  r.source = f.source.empty() ? u"Data access" : f.source;
  r.description = f.text;
  r.sqlState = f.sqlState;
  r.nativeError = f.native;
  errors->Set({r});
  SetThreadError(r.source, r.description);
  return f.hr;
}

// For failures found in this layer rather than reported by a database, hence the native error code
// 0.
HRESULT ConnectionState::Fail(HRESULT hr, std::u16string text, std::u16string sqlState) {
  return Fail(Failure{hr, std::move(text), std::move(sqlState), 0, u"Data access"});
}

// 08003 is the standard SQLSTATE for a connection that does not exist.
HRESULT ConnectionState::Closed() {
  return Fail(adErrInvalidConnection,
              u"The connection cannot be used to perform this operation. It is either closed or invalid in this "
              u"context.",
              u"08003");
}

// Takes the two locks one after the other: Live holds mu just long enough to copy the session,
// then s->mu is held for the whole statement. Holding mu as well during the run would block
// Cancel, which needs mu to reach Interrupt. A failure is already recorded on return, so callers
// only pass the code on.
HRESULT ConnectionState::Run(const std::u16string& sql, const std::vector<com::Variant>& params,
                             std::vector<ResultSet>& out, RunAs how) {
  std::shared_ptr<Session> s = Live();
  if (!s) return Closed();
  Failure f;
  std::lock_guard<std::mutex> g(s->mu);
  bool ok = how == RunAs::Call   ? s->RunCall(sql, params, out, f)
            : how == RunAs::Kept ? s->RunKept(sql, params, out, f)
                                 : s->Run(sql, params, out, f);
  if (!ok) return Fail(f);
  return S_OK;
}

Connection::Connection() : st_(std::make_shared<ConnectionState>()) {}

// Close returns at once on a connection that is already closed, so an earlier explicit Close does
// no harm.
Connection::~Connection() { Close(); }

// Works in three steps: copy the settings and mark the state as connecting under mu, open the
// session without the lock, then lock again and publish the result. The state can change during
// the middle step, so the last step checks it before using the session.
HRESULT Connection::Open(BSTR connectionString, BSTR user, BSTR password, long) {
  std::u16string cs(com::BstrView(connectionString));
  OpenRequest r;
  {
    std::lock_guard<std::mutex> g(st_->mu);
    if (st_->state != adStateClosed)
      return st_->Fail(adErrObjectOpen, u"Operation is not allowed when the object is open.");
    // An empty argument falls back to the stored string, and a given one replaces it, so a later
    // Open without a string reuses the last. User and password go into the request only and are
    // not stored as fields.
    if (cs.empty()) cs = st_->connectionString;
    st_->connectionString = cs;
    r.text = cs;
    r.provider = st_->provider;
    r.timeoutSeconds = st_->connectionTimeout;
    r.mode = st_->mode;
    // This mark makes a second Open fail while the first is under way, and it is what Cancel and
    // Close change to tell this call to give up.
    st_->state = adStateConnecting;
  }
  r.user = com::BstrView(user);
  r.password = com::BstrView(password);
  Failure f;
  // Runs without mu because connecting may take long. Otherwise Cancel and the property getters
  // would wait until it ended.
  std::shared_ptr<Session> s = OpenSession(r, f);
  std::lock_guard<std::mutex> g(st_->mu);
  // Two cases end here: no session was obtained, or Cancel or Close reset the state meanwhile. A
  // session that arrived too late is dropped and reported as cancelled. Without a session the
  // provider's own failure is reported, even if a cancel came as well.
  if (!s || st_->state != adStateConnecting) {
    st_->state = adStateClosed;
    if (s) return st_->Fail(adErrOperationCancelled, u"Operation has been cancelled by the user.");
    return st_->Fail(f);
  }
  // Read from the state now, not with the request above: put_CommandTimeout finds no session while
  // connecting and merely stores its value, which this line then applies.
  s->SetTimeout(st_->commandTimeout);
  st_->session = s;
  st_->provider = s->providerName;
  st_->defaultDatabase = s->Database();
  st_->state = adStateOpen;
  PropertyBag& p = *st_->props;
  p.Set(u"Provider Name", adBSTR, com::Variant::Str(s->providerName));
  p.Set(u"DBMS Name", adBSTR, com::Variant::Str(s->ProductName()));
  p.Set(u"DBMS Version", adBSTR, com::Variant::Str(s->ProductVersion()));
  p.Set(u"Current Catalog", adBSTR, com::Variant::Str(st_->defaultDatabase));
  // Parses cs rather than the argument, which may have been empty when the stored string was used.
  p.Set(u"Data Source", adBSTR,
        com::Variant::Str(ConnectionString::Parse(cs).Get({u"Data Source", u"DSN", u"Host", u"Server"})));
  return S_OK;
}

// Takes the session out under mu, so that Live gives null to new callers, and only then stops and
// waits for running work. Closing while Open is connecting finds no session; the changed state
// makes Open drop its own.
HRESULT Connection::Close() {
  // Declared outside the inner blocks so that the session, and the mutex inside it, outlives the
  // lock_guard that locks it below.
  std::shared_ptr<Session> s;
  {
    std::lock_guard<std::mutex> g(st_->mu);
    if (st_->state == adStateClosed) return S_OK;
    s = std::move(st_->session);
    st_->state = adStateClosed;
    st_->transactions = 0;
  }
  if (s) {
    // Has to come before the lock: s->mu is held by the running statement, so locking first would
    // wait for its normal end.
    s->Interrupt();
    std::lock_guard<std::mutex> g(s->mu);   // waits for a statement still running
  }
  return S_OK;
}

// Interrupts without taking s->mu, which the statement to be cancelled holds. Holding mu keeps the
// session in place during the call.
HRESULT Connection::Cancel() {
  std::lock_guard<std::mutex> g(st_->mu);
  if (st_->state == adStateConnecting) st_->state = adStateClosed;   // Open drops its late session
  if (st_->session) st_->session->Interrupt();
  return S_OK;
}

HRESULT Connection::Execute(BSTR text, VARIANT* recordsAffected, long options, Recordset** out) {
  // Cleared first so that the caller finds null on each failure path below.
  if (out) *out = nullptr;
  std::shared_ptr<Session> s = st_->Live();
  if (!s) return st_->Closed();
  std::u16string sql;
  bool call = false;
  // The flag adExecuteNoRecords says nothing about the kind of source, so it is removed here,
  // while DeliverResults gets the full options. The 0 is the number of parameters, as this method
  // takes none.
  HRESULT hr = SourceStatement(*s, std::u16string(com::BstrView(text)), options & ~adExecuteNoRecords, 0, sql, &call);
  if (FAILED(hr)) return st_->Fail(hr, SourceFailure(hr));
  std::vector<ResultSet> results;
  RunAs how = call ? RunAs::Call : RunAs::Once;
  // Run looks up the live session again, so a Close since the check above is reported as a closed
  // connection. It has recorded the failure, so Fail is not called a second time.
  if (FAILED(hr = st_->Run(sql, {}, results, how))) return hr;
  return DeliverResults(results, this, nullptr, sql, how, options, recordsAffected, out);
}

// Transactions do not nest: the count is 0 or 1, and a second begin is refused. It becomes 1 only
// after the session has begun, so a failed begin leaves the connection outside a transaction.
HRESULT Connection::BeginTrans(long* level) {
  std::shared_ptr<Session> s = st_->Live();
  if (!s) return st_->Closed();
  if (st_->transactions > 0)
    return st_->Fail(adErrInTransaction, u"Connection object cannot be explicitly closed while in a transaction.");
  Failure f;
  std::lock_guard<std::mutex> g(s->mu);
  if (!s->Begin(st_->isolation, f)) return st_->Fail(f);
  st_->transactions = 1;
  if (level) *level = 1;
  return S_OK;
}

HRESULT Connection::EndTrans(bool commit) {
  std::shared_ptr<Session> s = st_->Live();
  if (!s) return st_->Closed();
  if (st_->transactions == 0) return st_->Fail(E_FAIL, u"No transaction is active.", u"25000");
  Failure f;
  std::lock_guard<std::mutex> g(s->mu);
  // Reset before the outcome is known, so after a failed commit or rollback the connection counts
  // as outside a transaction and a repeated call reports that none is active.
  st_->transactions = 0;
  return (commit ? s->Commit(f) : s->Rollback(f)) ? S_OK : st_->Fail(f);
}

HRESULT Connection::CommitTrans() { return EndTrans(true); }
HRESULT Connection::RollbackTrans() { return EndTrans(false); }

// Each call makes a new collection object over the same shared error list. Detach passes its
// reference to the caller.
HRESULT Connection::get_Errors(Errors** out) {
  if (!out) return E_POINTER;
  *out = Make<Errors>(st_->errors).Detach();
  return S_OK;
}

HRESULT Connection::OpenSchema(long schema, const VARIANT&, const VARIANT&, Recordset** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::shared_ptr<Session> s = st_->Live();
  if (!s) return st_->Closed();
  if (schema != adSchemaTables)
    return st_->Fail(adErrFeatureNotAvailable, u"Object or provider is not capable of performing requested operation.");
  ResultSet rs;
  Failure f;
  {
    std::lock_guard<std::mutex> g(s->mu);
    if (!s->Tables(rs, f)) return st_->Fail(f);
  }
  Ref<Recordset> r = Make<Recordset>();
  r->state()->conn = this;
  r->state()->Load(std::move(rs));
  *out = r.Detach();
  return S_OK;
}

HRESULT Connection::get_Properties(Properties** out) {
  if (!out) return E_POINTER;
  *out = Make<Properties>(st_->props).Detach();
  return S_OK;
}

// Hands out the masked text, while Open works with the stored one.
HRESULT Connection::get_ConnectionString(BSTR* out) {
  std::lock_guard<std::mutex> g(st_->mu);
  return PutText(out, MaskPasswords(st_->connectionString));
}
HRESULT Connection::put_ConnectionString(BSTR v) {
  std::lock_guard<std::mutex> g(st_->mu);
  if (st_->state != adStateClosed) return st_->Fail(adErrObjectOpen, u"Operation is not allowed when the object is open.");
  st_->connectionString = com::BstrView(v);
  return S_OK;
}

// For plain fields that take any value in any state. CommandTimeout is written out below because
// it checks its value and passes it on to the session.
#define DAL_LONG_PROPERTY(Name, field)                 \
  HRESULT Connection::get_##Name(long* out) {          \
    if (!out) return E_POINTER;                        \
    std::lock_guard<std::mutex> g(st_->mu);            \
    *out = st_->field;                                 \
    return S_OK;                                       \
  }                                                    \
  HRESULT Connection::put_##Name(long v) {             \
    std::lock_guard<std::mutex> g(st_->mu);            \
    st_->field = v;                                    \
    return S_OK;                                       \
  }
// A new connectionTimeout counts from the next Open and a new isolation from the next BeginTrans,
// where they are read.
DAL_LONG_PROPERTY(ConnectionTimeout, connectionTimeout)
DAL_LONG_PROPERTY(IsolationLevel, isolation)
DAL_LONG_PROPERTY(CursorLocation, cursorLocation)
#undef DAL_LONG_PROPERTY

HRESULT Connection::get_CommandTimeout(long* out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::mutex> g(st_->mu);
  *out = st_->commandTimeout;
  return S_OK;
}
// Zero is accepted. The value reaches an open session at once, without waiting for s->mu;
// otherwise Open applies it.
HRESULT Connection::put_CommandTimeout(long v) {
  std::lock_guard<std::mutex> g(st_->mu);
  if (v < 0) return st_->Fail(adErrInvalidArgument, u"The command timeout cannot be negative.");
  st_->commandTimeout = v;
  if (st_->session) st_->session->SetTimeout(v);
  return S_OK;
}

HRESULT Connection::get_Mode(long* out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::mutex> g(st_->mu);
  *out = st_->mode;
  return S_OK;
}
// Refused unless closed, because Open copies the mode into its request and a later change would
// not reach the session.
HRESULT Connection::put_Mode(long v) {
  std::lock_guard<std::mutex> g(st_->mu);
  if (st_->state != adStateClosed) return st_->Fail(adErrObjectOpen, u"Operation is not allowed when the object is open.");
  st_->mode = v;
  return S_OK;
}

HRESULT Connection::get_Version(BSTR* out) { return PutText(out, u"2.8"); }

HRESULT Connection::get_DefaultDatabase(BSTR* out) {
  std::lock_guard<std::mutex> g(st_->mu);
  return PutText(out, st_->defaultDatabase);
}
// On an open connection only the current name is accepted, compared exactly and with regard to
// case.
HRESULT Connection::put_DefaultDatabase(BSTR v) {
  std::lock_guard<std::mutex> g(st_->mu);
  if (st_->state == adStateOpen && com::BstrView(v) != st_->defaultDatabase)
    return st_->Fail(adErrFeatureNotAvailable, u"This provider cannot change the database of an open connection.");
  st_->defaultDatabase = com::BstrView(v);
  return S_OK;
}

HRESULT Connection::get_Attributes(long* out) {
  if (!out) return E_POINTER;
  *out = st_->attributes;
  return S_OK;
}

HRESULT Connection::get_Provider(BSTR* out) {
  std::lock_guard<std::mutex> g(st_->mu);
  return PutText(out, st_->provider);
}
// Open puts this into its request and afterwards overwrites it with the name the session reports.
HRESULT Connection::put_Provider(BSTR v) {
  std::lock_guard<std::mutex> g(st_->mu);
  if (st_->state != adStateClosed) return st_->Fail(adErrObjectOpen, u"Operation is not allowed when the object is open.");
  st_->provider = com::BstrView(v);
  return S_OK;
}

// The state is atomic, so it can be read without mu.
HRESULT Connection::get_State(long* out) {
  if (!out) return E_POINTER;
  *out = st_->state;
  return S_OK;
}

// Follows one level of reference to another variant, then accepts a non-null object of either
// interface type; punkVal serves both because IDispatch derives from IUnknown. The result is null
// for other objects and is borrowed: no reference is added.
Connection* ConnectionOf(const VARIANT& v) {
  const VARIANT* p = &v;
  if (v.vt == (VT_VARIANT | VT_BYREF) && v.pvarVal) p = v.pvarVal;
  if ((p->vt != VT_UNKNOWN && p->vt != VT_DISPATCH) || !p->punkVal) return nullptr;
  return dynamic_cast<Connection*>(p->punkVal);
}

com::Variant ConnectionVariant(Connection* c) {
  com::Variant v;
  v.vt = VT_UNKNOWN;
  v.punkVal = c;
  // This reference is the variant's own. A null connection gives an object variant without an
  // object, which ConnectionOf reads back as null.
  if (c) c->AddRef();
  return v;
}

HRESULT DeliverResults(std::vector<ResultSet>& results, Connection* conn, Command* source, const std::u16string& sql,
                       RunAs how, long options, VARIANT* recordsAffected, Recordset** out) {
  long affected = 0;
  Ref<Recordset> rs;
  for (ResultSet& r : results) {
    // Only positive counts are added, so a negative one cannot lower the sum: counts of 3, -1 and
    // 2 give 5.
    if (r.affected > 0) affected += r.affected;
    // Only the first result with rows becomes the recordset. The loop still goes on, because later
    // results add to the count.
    if (r.HasRows() && !rs && out && !(options & adExecuteNoRecords)) {
      rs = Make<Recordset>();
      RecordsetState& st = *rs->state();
      st.conn = conn;
      st.sourceCommand = source;
      st.sourceText = sql;
      st.sourceRunAs = how;
      st.Load(std::move(r));
    }
  }
  if (recordsAffected) {
    // Releases whatever the variant held, so the caller must pass an initialised one.
    VariantClear(recordsAffected);
    recordsAffected->vt = VT_I4;
    recordsAffected->lVal = affected;
  }
  if (out) *out = rs.Detach();
  return S_OK;
}

// Turns the source into SQL by its type: a table becomes a SELECT, a procedure a call in the
// session's syntax, and anything else passes unchanged. The table flags are tested first and win
// if several are set.
HRESULT SourceStatement(Session& s, const std::u16string& source, long options, int params, std::u16string& sql,
                        bool* call) {
  if (call) *call = false;
  long type = options & (adCmdText | adCmdTable | adCmdStoredProc | adCmdTableDirect | adCmdUnknown);
  if (type & (adCmdTable | adCmdTableDirect)) {
    std::u16string ref;
    std::size_t start = 0;
    // "schema.table" keeps its parts; each is quoted as a name.
    for (;;) {
      std::size_t dot = source.find(u'.', start);
      std::u16string part = source.substr(start, dot == std::u16string::npos ? std::u16string::npos : dot - start);
      // A part already in double quotes is kept, so it is not quoted twice. The size test stops a
      // lone quote character from counting as both the opening and the closing one. For
      // sales.orders the loop quotes sales, adds the dot, then quotes orders.
      ref += part.size() > 1 && part.front() == u'"' && part.back() == u'"' ? part : s.QuoteName(part);
      if (dot == std::u16string::npos) break;
      ref += u'.';
      start = dot + 1;
    }
    sql = u"SELECT * FROM " + ref;
    return S_OK;
  }
  if (type & adCmdStoredProc) {
    std::vector<std::u16string> name;
    if (!ProcedureNameParts(source, name)) return adErrInvalidArgument;
    bool supported = false;
    sql = s.CallSyntax(name, params, supported);
    // Set before support is known, so *call can be true although the method returns a failure.
    if (call) *call = true;
    return supported ? S_OK : adErrFeatureNotAvailable;
  }
  sql = source;
  return S_OK;
}

// Knows the two failures of SourceStatement only: any code but adErrInvalidArgument gets the
// second text, so a new failure there needs its own case here.
const char16_t* SourceFailure(HRESULT hr) {
  return hr == adErrInvalidArgument ? u"The procedure name is not a plain or schema-qualified name."
                                    : u"Stored procedures are not available on this provider.";
}

}  // namespace dal
