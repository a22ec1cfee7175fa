// Recordsets: client-side static cursors. Opening runs the source and keeps
// every row; moving, bookmarks, filters, sorting and paging work on the kept
// rows; clones share them.
#include <algorithm>
#include <cerrno>

#include "model.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/text.h"

namespace dal {

namespace {

HRESULT Closed() { return Raise(adErrObjectClosed, u"Operation is not allowed when the object is closed."); }

// COM passes an optional argument that was left out as VT_ERROR with DISP_E_PARAMNOTFOUND, not as
// VT_EMPTY. Callers that accept both forms as "not given" have to test for both.
bool Missing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

// Serves element text and attribute values alike. Save puts column names between single quotes, so
// the apostrophe must be escaped too, or a name containing one would end the attribute early. The
// input is walked once, character by character, so the ampersands of inserted entities are not
// escaped a second time.
std::u16string XmlEscaped(std::u16string_view s) {
  std::u16string o;
  for (char16_t c : s) {
    switch (c) {
      case u'&': o += u"&amp;"; break;
      case u'<': o += u"&lt;"; break;
      case u'>': o += u"&gt;"; break;
      case u'\'': o += u"&apos;"; break;
      case u'"': o += u"&quot;"; break;
      default: o += c;
    }
  }
  return o;
}

}  // namespace

using Lock = std::lock_guard<std::recursive_mutex>;

// Gives each row a serial in arrival order and moves the values instead of copying them. The
// serial is what a bookmark stores, so it must stay with the row while filters and sorting change
// the row's index. nextSerial lives in the store, so rows added later through any recordset
// sharing it continue the same numbering.
std::shared_ptr<RowStore> StoreOf(ResultSet rs) {
  auto store = std::make_shared<RowStore>();
  store->columns = std::move(rs.columns);
  store->rows.reserve(rs.rows.size());
  for (auto& values : rs.rows) {
    auto row = std::make_shared<Row>();
    row->values = std::move(values);
    row->serial = store->nextSerial++;
    store->rows.push_back(std::move(row));
  }
  return store;
}

std::shared_ptr<ConnectionState> RecordsetState::Conn() { return conn ? conn->state() : nullptr; }

// Errors go through the connection's own Fail when there is a connection, and are raised directly
// when there is none. That lets methods report failures the same way before a connection has been
// set.
HRESULT RecordsetState::Fail(HRESULT hr, std::u16string text, std::u16string sqlState) {
  if (auto c = Conn()) return c->Fail(hr, std::move(text), std::move(sqlState));
  return Raise(hr, text);
}

HRESULT RecordsetState::Fail(const Failure& f) {
  if (auto c = Conn()) return c->Fail(f);
  return Raise(f.hr, f.text);
}

// Replaces the whole store, so clones that share the old one keep their old rows. Filter, sort and
// edit mode belong to the previous rows and are reset first; with neither filter nor sort left,
// Rebuild has nothing to reject and its result can be ignored.
void RecordsetState::Load(ResultSet rs) {
  // The cap is applied after the rows have been fetched, and zero or less means no cap. With
  // maxRecords 100 and 250 rows, the first 100 are kept; with 40 rows, nothing is cut.
  if (maxRecords > 0 && static_cast<long>(rs.rows.size()) > maxRecords) rs.rows.resize(static_cast<std::size_t>(maxRecords));
  store = StoreOf(std::move(rs));
  filter = com::Variant();
  filterRefused = false;
  sort.clear();
  editMode = adEditNone;
  state = adStateOpen;
  Rebuild();
}

// Loads the first result that has rows and keeps what follows it for NextRecordset. Given a count,
// rows A, a count and rows B, the first count is dropped, A is loaded, and the second count and B
// go into further. When no result has rows it returns false and leaves the state as it was.
bool RecordsetState::TakeResults(std::vector<ResultSet>& results) {
  auto first = std::find_if(results.begin(), results.end(), [](const ResultSet& r) { return r.HasRows(); });
  if (first == results.end()) return false;
  further.assign(std::make_move_iterator(first + 1), std::make_move_iterator(results.end()));
  Load(std::move(*first));
  return true;
}

// Derives view, the visible rows in their order, from the store, the filter and the sort. It needs
// a non-null store unless the filter was refused. A successful run puts the cursor on the first
// row, so callers that want to keep their place must save pos before and restore it afterwards.
HRESULT RecordsetState::Rebuild() {
  // A refused filter shows no rows at all. Showing the unfiltered rows instead would let a caller
  // who ignored the error work on records it meant to exclude.
  if (filterRefused) {
    view.clear();
    pos = 0;
    return S_OK;
  }
  std::shared_ptr<Criteria> crit;
  long group = adFilterNone;
  // An empty text counts as no filter. The criteria are parsed before view is cleared, so a text
  // that does not parse returns with the previous rows still in place.
  if (filter.vt == VT_BSTR && SysStringLen(filter.bstrVal)) {
    std::u16string error;
    crit = ParseCriteria(com::BstrView(filter.bstrVal), store->columns, error);
    if (!crit) return Fail(adErrInvalidArgument, error);
  } else if (filter.vt == VT_I4 || filter.vt == VT_I2) {
    group = filter.vt == VT_I4 ? filter.lVal : filter.iVal;
  }
  view.clear();
  for (const auto& row : store->rows) {
    // Deleted rows can remain in the store until their deletion has been sent by a batch update.
    // They are hidden from every view except the group of pending records, where a caller can
    // inspect what is still to be written.
    if (row->deleted && group != adFilterPendingRecords) continue;
    if (group == adFilterPendingRecords && !row->pending) continue;
    if (group == adFilterAffectedRecords && !row->affected) continue;
    if (group == adFilterConflictingRecords && !row->conflict) continue;
    if (crit && !Matches(*crit, row->values)) continue;
    view.push_back(row);
  }
  if (!sort.empty()) {
    struct Key {
      int column;
      bool descending;
    };
    std::vector<Key> keys;
    std::size_t i = 0;
    // Splits the sort text at commas and resolves each part to a column and a direction. For
    // "City, [Last Name] DESC" the first part gives City ascending; the second loses its leading
    // blank, then " DESC", then the brackets, leaving Last Name descending.
    while (i < sort.size()) {
      std::size_t comma = sort.find(u',', i);
      std::u16string part = sort.substr(i, comma == std::u16string::npos ? std::u16string::npos : comma - i);
      i = comma == std::u16string::npos ? sort.size() : comma + 1;
      while (!part.empty() && part.front() == u' ') part.erase(0, 1);
      while (!part.empty() && part.back() == u' ') part.pop_back();
      bool desc = false;
      std::u16string upper = plat::U16Upper(part);
      // The suffix includes its blank and must leave at least one character before it. So "Price
      // DESC" is a direction, while a part that is just "DESC" is looked up as a field name.
      if (upper.size() > 5 && upper.substr(upper.size() - 5) == u" DESC") {
        desc = true;
        part.resize(part.size() - 5);
      } else if (upper.size() > 4 && upper.substr(upper.size() - 4) == u" ASC") {
        part.resize(part.size() - 4);
      }
      while (!part.empty() && part.back() == u' ') part.pop_back();
      if (part.size() > 1 && part.front() == u'[' && part.back() == u']') part = part.substr(1, part.size() - 2);
      int c = ColumnOf(com::Variant::Str(part));
      // Returns with view already filtered but not sorted and pos unchanged. put_Sort relies on
      // the failure code to put the old sort back and build again.
      if (c < 0) return Fail(adErrItemNotFound, u"Sort field '" + part + u"' is not a field of the recordset.");
      keys.push_back({c, desc});
    }
    // The sort is stable, so rows equal in all keys stay in store order. The first key that
    // differs decides; if none does, the comparison must return false, because a strict ordering
    // may not place equal rows before each other.
    std::stable_sort(view.begin(), view.end(), [&](const auto& a, const auto& b) {
      for (const Key& k : keys) {
        int r = CompareValues(a->values[static_cast<std::size_t>(k.column)], b->values[static_cast<std::size_t>(k.column)]);
        if (r) return k.descending ? r > 0 : r < 0;
      }
      return false;
    });
  }
  pos = 0;
  return S_OK;
}

Recordset::Recordset() : st_(std::make_shared<RecordsetState>()) {}

// Closing here drops this recordset's share of the rows. Clones and field objects may still hold
// references to shared data, which then lives until the last of them lets go.
Recordset::~Recordset() { Close(); }

// Turns the source or the stored command into a statement, runs it and loads the first result with
// rows. The statement, its parameters and its run mode are remembered for Requery. Settings given
// here are stored before anything can fail, so they remain after an unsuccessful call.
HRESULT Recordset::Open(const VARIANT& source, const VARIANT& activeConnection, long cursorType, long lockType,
                        long options) {
  Lock g(st_->mu);
  if (st_->Open()) return st_->Fail(adErrObjectOpen, u"Operation is not allowed when the object is open.");
  // A variant that yields no connection leaves the one set through putref_ActiveConnection in
  // effect.
  if (Connection* c = ConnectionOf(activeConnection)) st_->conn = c;
  if (cursorType != adOpenUnspecified) st_->cursorType = cursorType;
  if (lockType != adLockUnspecified) st_->lockType = lockType;
  st_->options = options == -1 ? adCmdUnknown : options;
  std::u16string sql;
  RunAs how = RunAs::Once;
  std::vector<com::Variant> params;
  // Without a source argument the command set through putref_Source supplies the text, the
  // parameters and the run mode. Its connection is used only if the recordset has none of its own.
  if (Missing(source) || source.vt == VT_EMPTY) {
    if (!st_->sourceCommand)
      return st_->Fail(adErrInvalidArgument, u"The recordset has neither a source text nor a command.");
    Ref<Connection> conn;
    HRESULT hr = st_->sourceCommand->Statement(sql, params, conn, &how);
    if (FAILED(hr)) return hr;
    if (!st_->conn) st_->conn = conn;
  } else {
    if (source.vt != VT_BSTR) return st_->Fail(adErrInvalidArgument, u"The source must be a text.");
    if (!st_->conn)
      return Raise(adErrInvalidConnection,
                   u"The connection cannot be used to perform this operation. It is either closed or invalid in this "
                   u"context.");
    // The session is needed before the statement runs, because SourceStatement uses it to turn the
    // source and the options into SQL.
    std::shared_ptr<Session> s = st_->Conn()->Live();
    if (!s) return st_->Conn()->Closed();
    bool call = false;
    HRESULT hr = SourceStatement(*s, std::u16string(com::BstrView(source.bstrVal)), st_->options, 0, sql, &call);
    if (FAILED(hr)) return st_->Fail(hr, SourceFailure(hr));
    if (call) how = RunAs::Call;
  }
  std::vector<ResultSet> results;
  HRESULT hr = st_->Conn()->Run(sql, params, results, how);
  // These are stored before the result is checked, and sql and params are moved only after Run has
  // used them. get_Source then reports the resulting statement, which can differ from the source
  // text that was passed in.
  st_->sourceText = std::move(sql);
  st_->sourceRunAs = how;
  st_->sourceParams = std::move(params);
  if (FAILED(hr)) return hr;
  st_->TakeResults(results);   // a statement without rows leaves the recordset closed
  return S_OK;
}

HRESULT Recordset::putref_Source(Command* command) {
  Lock g(st_->mu);
  if (st_->Open()) return st_->Fail(adErrObjectOpen, u"Operation is not allowed when the object is open.");
  st_->sourceCommand = command;
  return S_OK;
}

HRESULT Recordset::get_Source(VARIANT* out) {
  if (!out) return E_POINTER;
  Lock g(st_->mu);
  VariantClear(out);
  out->vt = VT_BSTR;
  out->bstrVal = com::BstrFromU16(st_->sourceText);
  return S_OK;
}

// Closing a closed recordset succeeds, which the destructor depends on. An edit still open is
// dropped without being written. The connection, the statement and its parameters stay, so the
// object can be opened again.
HRESULT Recordset::Close() {
  Lock g(st_->mu);
  if (!st_->Open()) return S_OK;
  st_->state = adStateClosed;
  st_->view.clear();
  st_->store.reset();
  st_->further.clear();
  st_->editMode = adEditNone;
  return S_OK;
}

HRESULT Recordset::Cancel() {
  std::shared_ptr<ConnectionState> c;
  {
    // The lock covers only the copying of the pointer. The shared pointer keeps the connection
    // state alive while the session is interrupted outside the lock.
    Lock g(st_->mu);
    c = st_->Conn();
  }
  if (c)
    if (auto s = c->Live()) s->Interrupt();
  return S_OK;
}

// Runs the remembered statement again and loads fresh rows, which also clears filter and sort and
// numbers the rows anew. Bookmarks taken earlier belong to the old store. An open edit must be
// committed or cancelled first, since its values refer to a row that would be replaced.
HRESULT Recordset::Requery(long) {
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  if (st_->editMode != adEditNone) return st_->Fail(adErrIllegalOperation, u"Operation is not allowed in this context.");
  std::vector<ResultSet> results;
  HRESULT hr = st_->Conn()->Run(st_->sourceText, st_->sourceParams, results, st_->sourceRunAs);
  if (FAILED(hr)) return hr;
  return st_->TakeResults(results) ? S_OK : st_->Fail(E_FAIL, u"The query no longer returns rows.");
}

HRESULT Recordset::Resync(long, long) {
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  // Requery resets position, filter and sort, so all three are saved before it and put back after
  // it. The position is kept as an index, not as a record: index 8 stays 8 if enough rows remain,
  // and becomes 5, the end, if only 5 do.
  long keep = st_->pos;
  com::Variant filter = st_->filter;
  std::u16string sort = st_->sort;
  HRESULT hr = Requery(-1);
  if (FAILED(hr)) return hr;
  st_->filter = filter;
  st_->sort = sort;
  if (FAILED(hr = st_->Rebuild())) return hr;
  st_->pos = std::min<long>(keep, static_cast<long>(st_->view.size()));
  return S_OK;
}

// Hands out the next result with rows as a new recordset and gives it the remaining results. The
// caller must continue from the returned object, since this one has none left. If no further
// result has rows, out stays null and the call still succeeds.
HRESULT Recordset::NextRecordset(VARIANT* recordsAffected, Recordset** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  Lock g(st_->mu);
  long affected = 0;
  while (!st_->further.empty()) {
    ResultSet r = std::move(st_->further.front());
    st_->further.erase(st_->further.begin());
    if (!r.HasRows()) {
      // Counts from results without rows are added up on the way to the next rows. Skipping
      // results that affected 3 and 2 records reports 5; counts of zero or below are left out.
      if (r.affected > 0) affected += r.affected;
      continue;
    }
    Ref<Recordset> next = Make<Recordset>();
    RecordsetState& n = *next->st_;
    n.conn = st_->conn;
    n.sourceText = st_->sourceText;
    n.sourceRunAs = st_->sourceRunAs;
    n.lockType = st_->lockType;
    n.cursorType = st_->cursorType;
    n.further = std::move(st_->further);
    n.Load(std::move(r));
    *out = next.Detach();
    break;
  }
  if (recordsAffected) {
    VariantClear(recordsAffected);
    recordsAffected->vt = VT_I4;
    recordsAffected->lVal = affected;
  }
  return S_OK;
}

// The clone gets its own position, filter, sort and edit state but the same store. Changed values
// are seen by both at once because the row objects are shared. Rows added through one enter the
// other's view only when that view is next rebuilt.
HRESULT Recordset::Clone(long lockType, Recordset** out) {
  if (!out) return E_POINTER;
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  auto st = std::make_shared<RecordsetState>();
  st->conn = st_->conn;
  st->sourceCommand = st_->sourceCommand;
  st->sourceText = st_->sourceText;
  st->sourceRunAs = st_->sourceRunAs;
  st->sourceParams = st_->sourceParams;
  st->options = st_->options;
  st->cursorType = st_->cursorType;
  st->lockType = lockType == adLockUnspecified ? st_->lockType : lockType;
  st->store = st_->store;
  st->state = adStateOpen;
  st->Rebuild();
  *out = new Recordset(st);
  return S_OK;
}

// Moving --------------------------------------------------------------

HRESULT Recordset::Move(long count, const VARIANT& start) {
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  // An open edit belongs to the current row, so it is written before the cursor leaves. If writing
  // fails, the cursor stays and the edit remains open.
  HRESULT hr = st_->CommitEdit();
  if (FAILED(hr)) return hr;
  long base = st_->pos;
  const long n = static_cast<long>(st_->view.size());
  // The start's named places are plain numbers, bookmarks never are.
  const bool named = start.vt == VT_I4 && (start.lVal == adBookmarkFirst || start.lVal == adBookmarkLast);
  if (named) {
    if (n == 0) return st_->Fail(adErrNoCurrentRecord, kNoRecord);
    base = start.lVal == adBookmarkFirst ? 0 : n - 1;
  } else if (!Missing(start) && start.vt != VT_EMPTY && !(start.vt == VT_I4 && start.lVal == adBookmarkCurrent)) {
    com::Variant b;
    // get_Bookmark returns a double, and converting here also accepts a bookmark that came back as
    // another numeric type or as text.
    if (FAILED(VariantChangeType(&b, &start, 0, VT_R8))) return st_->Fail(adErrInvalidArgument, u"The bookmark is invalid.");
    // The search covers the visible rows only, so the bookmark of a row hidden by the filter is
    // reported as invalid.
    auto it = std::find_if(st_->view.begin(), st_->view.end(),
                           [&](const auto& r) { return r->serial == static_cast<long>(b.dblVal); });
    if (it == st_->view.end()) return st_->Fail(adErrInvalidArgument, u"The bookmark is invalid.");
    base = static_cast<long>(it - st_->view.begin());
  } else if (!st_->AtRow() && count != 0) {
    // Past either end, only a move back towards the rows is accepted. With 10 rows and the cursor
    // at the end, a count of -1 lands on index 9, while a count of 1 fails.
    if ((st_->pos < 0 && count < 0) || (st_->pos >= static_cast<long>(st_->view.size()) && count > 0) ||
        st_->view.empty())
      return st_->Fail(adErrNoCurrentRecord, kNoRecord);
  }
  long to = base + count;
  // The position is held between -1, before the first row, and n, after the last. With 5 rows,
  // moving 4 on from index 3 gives 7 and is set to 5; moving 3 back from index 1 gives -2 and is
  // set to -1.
  st_->pos = to < 0 ? -1 : to >= n ? n : to;
  return S_OK;
}

HRESULT Recordset::MoveFirst() {
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  HRESULT hr = st_->CommitEdit();
  if (FAILED(hr)) return hr;
  st_->pos = 0;
  return S_OK;
}

HRESULT Recordset::MoveLast() {
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  HRESULT hr = st_->CommitEdit();
  if (FAILED(hr)) return hr;
  // An empty view gives 0, which equals its size, so BOF and EOF are both true and no error is
  // raised.
  st_->pos = st_->view.empty() ? 0 : static_cast<long>(st_->view.size()) - 1;
  return S_OK;
}

HRESULT Recordset::MoveNext() {
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  // Stepping from the last row onto the end is allowed; only a further step fails. This lets a
  // loop advance first and test EOF afterwards.
  if (st_->pos >= static_cast<long>(st_->view.size())) return st_->Fail(adErrNoCurrentRecord, kNoRecord);
  HRESULT hr = st_->CommitEdit();
  if (FAILED(hr)) return hr;
  ++st_->pos;
  return S_OK;
}

HRESULT Recordset::MovePrevious() {
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  if (st_->pos < 0 || st_->view.empty()) return st_->Fail(adErrNoCurrentRecord, kNoRecord);
  HRESULT hr = st_->CommitEdit();
  if (FAILED(hr)) return hr;
  // From the end, where pos equals the row count, this lands on the last row: with 5 rows, 5
  // becomes 4. From the first row it goes to -1, where BOF is true.
  st_->pos = std::min<long>(st_->pos, static_cast<long>(st_->view.size())) - 1;
  return S_OK;
}

HRESULT Recordset::get_BOF(VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  *out = st_->pos < 0 || st_->view.empty() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT Recordset::get_EOF(VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  *out = st_->pos >= static_cast<long>(st_->view.size()) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT Recordset::get_AbsolutePosition(long* out) {
  if (!out) return E_POINTER;
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  // Emptiness is tested first, because an empty view has pos 0 and would otherwise be reported as
  // being at the end. Positions given out count from 1, so index 0 is reported as 1.
  if (st_->view.empty()) *out = adPosUnknown;
  else if (st_->pos < 0) *out = adPosBOF;
  else if (st_->pos >= static_cast<long>(st_->view.size())) *out = adPosEOF;
  else *out = st_->pos + 1;
  return S_OK;
}

HRESULT Recordset::put_AbsolutePosition(long v) {
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  if (v < 1 || v > static_cast<long>(st_->view.size()))
    return st_->Fail(adErrInvalidArgument,
                     u"Arguments are of the wrong type, are out of acceptable range, or are in conflict with one "
                     u"another.");
  HRESULT hr = st_->CommitEdit();
  if (FAILED(hr)) return hr;
  st_->pos = v - 1;
  return S_OK;
}

HRESULT Recordset::get_Bookmark(VARIANT* out) {
  if (!out) return E_POINTER;
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  auto row = st_->Current();
  if (!row) return st_->Fail(adErrNoCurrentRecord, kNoRecord);
  VariantClear(out);
  // Bookmarks are given out as doubles so that Move can tell them from the named places, which are
  // VT_I4 numbers.
  out->vt = VT_R8;
  out->dblVal = static_cast<double>(row->serial);
  return S_OK;
}

HRESULT Recordset::put_Bookmark(const VARIANT& v) {
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  // Move takes the same lock again, which works because the mutex is recursive. The zero count
  // still commits an open edit before jumping.
  return Move(0, v);
}

HRESULT Recordset::get_RecordCount(long* out) {
  if (!out) return E_POINTER;
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  *out = static_cast<long>(st_->view.size());
  return S_OK;
}

HRESULT Recordset::get_Fields(Fields** out) {
  if (!out) return E_POINTER;
  *out = Make<Fields>(st_).Detach();
  return S_OK;
}

// Filters, sorting, finding ---------------------------------------------

HRESULT Recordset::get_Filter(VARIANT* out) {
  if (!out) return E_POINTER;
  Lock g(st_->mu);
  VariantClear(out);
  if (st_->filter.vt == VT_EMPTY) {
    out->vt = VT_I4;
    out->lVal = adFilterNone;
    return S_OK;
  }
  return VariantCopy(out, &st_->filter);
}

// Accepts a criteria text or a value convertible to a group number. Setting adFilterNone stores an
// empty variant, the form Rebuild and get_Filter take as no filter.
HRESULT Recordset::put_Filter(const VARIANT& v) {
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  VariantClear(&st_->filter);
  st_->filterRefused = false;
  HRESULT hr = S_OK;
  if (v.vt == VT_BSTR) {
    VariantCopy(&st_->filter, &v);
  } else if (FAILED(VariantChangeType(&st_->filter, &v, 0, VT_I4))) {
    hr = st_->Fail(adErrInvalidArgument, u"The filter must be a criteria text or a filter group number.");
  } else if (st_->filter.lVal == adFilterNone) {
    st_->filter = com::Variant();
  }
  if (SUCCEEDED(hr)) hr = st_->Rebuild();
  if (FAILED(hr)) {
    // The flag makes the second Rebuild produce an empty view instead of leaving the previous rows
    // visible. It stays set until another filter is assigned or new rows are loaded.
    st_->filterRefused = true;
    st_->Rebuild();
  }
  return hr;
}

HRESULT Recordset::get_Sort(BSTR* out) {
  Lock g(st_->mu);
  return PutText(out, st_->sort);
}

HRESULT Recordset::put_Sort(BSTR v) {
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  std::u16string old = st_->sort;
  st_->sort = com::BstrView(v);
  HRESULT hr = st_->Rebuild();
  if (FAILED(hr)) {
    // Unlike a refused filter, a refused sort falls back to the previous one, since a wrong order
    // hides or exposes no records. The cursor is back on the first row either way.
    st_->sort = old;
    st_->Rebuild();
  }
  return hr;
}

// Searches from the current row, or from start if given, and stops at the first match. Finding
// nothing is not an error: the cursor goes to the end, or before the first row when searching
// backward, and the caller must check EOF or BOF.
HRESULT Recordset::Find(BSTR criteria, long skip, long direction, const VARIANT& start) {
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  std::u16string error;
  // Parsing comes before any movement, so faulty criteria leave the cursor where it was.
  auto crit = ParseCriteria(com::BstrView(criteria), st_->store->columns, error);
  if (!crit) return st_->Fail(adErrInvalidArgument, error);
  long from = st_->pos;
  if (!Missing(start) && start.vt != VT_EMPTY && !(start.vt == VT_I4 && start.lVal == adBookmarkCurrent)) {
    HRESULT hr = Move(0, start);
    if (FAILED(hr)) return hr;
    from = st_->pos;
  } else if (!st_->AtRow()) {
    return st_->Fail(adErrNoCurrentRecord, kNoRecord);
  }
  long n = static_cast<long>(st_->view.size());
  long step = direction == adSearchBackward ? -1 : 1;
  // The skip count follows the search direction. From index 4 with skip 1, a forward search begins
  // at 5 and a backward one at 3; with skip 0 the starting row itself is tested first.
  for (long i = from + step * skip; i >= 0 && i < n; i += step)
    if (Matches(*crit, st_->view[static_cast<std::size_t>(i)]->values)) {
      st_->pos = i;
      return S_OK;
    }
  st_->pos = step > 0 ? n : -1;
  return S_OK;
}

HRESULT Recordset::Supports(long options, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  Lock g(st_->mu);
  // The base set holds for every recordset because the rows are kept in memory; the lock type adds
  // the editing abilities. All requested bits must be present for a true answer, so asking for
  // adFind and adAddNew together on a read-only recordset gives false.
  long have = adHoldRecords | adMovePrevious | adBookmark | adApproxPosition | adFind | adResync;
  if (st_->lockType != adLockReadOnly) have |= adAddNew | adDelete | adUpdate;
  if (st_->lockType == adLockBatchOptimistic) have |= adUpdateBatch;
  *out = (options & have) == options ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT Recordset::Save(const VARIANT& destination, long format) {
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  if (destination.vt != VT_BSTR) return st_->Fail(adErrInvalidArgument, u"The destination must be a file name.");
  if (format != adPersistXML)
    return st_->Fail(adErrFeatureNotAvailable, u"Only the XML persistence format is available.");
  std::string path = plat::U16ToUtf8(com::BstrView(destination.bstrVal));
  std::u16string xml = u"<?xml version='1.0' encoding='UTF-8'?>\n<recordset>\n <fields>\n";
  for (const Column& c : st_->store->columns)
    xml += u"  <field name='" + XmlEscaped(c.name) + u"' type='" + plat::Utf8ToU16(std::to_string(c.type)) + u"'/>\n";
  xml += u" </fields>\n <rows>\n";
  // Writes the visible rows in their sorted order, so a filter also limits the file. Values of an
  // edit not yet committed are not included. Nulls get an element of their own, which keeps them
  // distinct from empty texts.
  for (const auto& row : st_->view) {
    xml += u"  <row>";
    for (const com::Variant& v : row->values) {
      if (v.vt == VT_NULL) {
        xml += u"<null/>";
        continue;
      }
      std::u16string t;
      TextOfValue(v, t);
      xml += u"<v>" + XmlEscaped(t) + u"</v>";
    }
    xml += u"</row>\n";
  }
  xml += u" </rows>\n</recordset>\n";
  // The old file stays whole until the new one is complete on disk.
  if (!plat::WriteFileAtomic(path, plat::U16ToUtf8(xml)))
    return st_->Fail(E_FAIL, u"The file could not be written: " + plat::Utf8ToU16(path) + u": " +
                                 plat::Utf8ToU16(plat::WinErrorText(plat::ErrnoToWin(errno))));
  return S_OK;
}

// Plain properties -----------------------------------------------------

HRESULT Recordset::get_ActiveConnection(VARIANT* out) {
  if (!out) return E_POINTER;
  Lock g(st_->mu);
  VariantClear(out);
  if (!st_->conn) return S_OK;
  com::Variant v = ConnectionVariant(st_->conn.Get());
  return VariantCopy(out, &v);
}

HRESULT Recordset::putref_ActiveConnection(Connection* c) {
  Lock g(st_->mu);
  if (st_->Open()) return st_->Fail(adErrObjectOpen, u"Operation is not allowed when the object is open.");
  st_->conn = c;
  return S_OK;
}

// Generates a getter and a setter for a plain number. With whenOpen false the setter refuses
// changes while the recordset is open, as those settings take effect at opening; the last two
// properties can be changed at any time.
#define DAL_RS_LONG(Name, field, whenOpen)                                                       \
  HRESULT Recordset::get_##Name(long* out) {                                                     \
    if (!out) return E_POINTER;                                                                  \
    Lock g(st_->mu);                                                                             \
    *out = st_->field;                                                                           \
    return S_OK;                                                                                 \
  }                                                                                              \
  HRESULT Recordset::put_##Name(long v) {                                                        \
    Lock g(st_->mu);                                                                             \
    if (!(whenOpen) && st_->Open())                                                              \
      return st_->Fail(adErrObjectOpen, u"Operation is not allowed when the object is open.");   \
    st_->field = v;                                                                              \
    return S_OK;                                                                                 \
  }
DAL_RS_LONG(CursorLocation, cursorLocation, false)
DAL_RS_LONG(CursorType, cursorType, false)
DAL_RS_LONG(LockType, lockType, false)
DAL_RS_LONG(MaxRecords, maxRecords, false)
DAL_RS_LONG(CacheSize, cacheSize, true)
DAL_RS_LONG(MarshalOptions, marshalOptions, true)
#undef DAL_RS_LONG

HRESULT Recordset::get_PageSize(long* out) {
  if (!out) return E_POINTER;
  Lock g(st_->mu);
  *out = st_->pageSize;
  return S_OK;
}

HRESULT Recordset::put_PageSize(long v) {
  Lock g(st_->mu);
  // PageCount and AbsolutePage divide by the page size, so zero must not get in.
  if (v < 1) return st_->Fail(adErrInvalidArgument, u"The page size must be at least 1.");
  st_->pageSize = v;
  return S_OK;
}

HRESULT Recordset::get_PageCount(long* out) {
  if (!out) return E_POINTER;
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  *out = (static_cast<long>(st_->view.size()) + st_->pageSize - 1) / st_->pageSize;
  return S_OK;
}

HRESULT Recordset::get_AbsolutePage(long* out) {
  if (!out) return E_POINTER;
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  if (st_->view.empty()) *out = adPosUnknown;
  else if (st_->pos < 0) *out = adPosBOF;
  else if (st_->pos >= static_cast<long>(st_->view.size())) *out = adPosEOF;
  else *out = st_->pos / st_->pageSize + 1;
  return S_OK;
}

HRESULT Recordset::put_AbsolutePage(long v) {
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  // Pages count from 1. With a page size of 10, page 3 starts at index 20 and needs at least 21
  // visible rows; get_AbsolutePage reverses this, as 20 / 10 + 1 is 3.
  long first = (v - 1) * st_->pageSize;
  if (v < 1 || first >= static_cast<long>(st_->view.size()))
    return st_->Fail(adErrInvalidArgument, u"The page is outside the recordset.");
  HRESULT hr = st_->CommitEdit();
  if (FAILED(hr)) return hr;
  st_->pos = first;
  return S_OK;
}

HRESULT Recordset::get_Status(long* out) {
  if (!out) return E_POINTER;
  Lock g(st_->mu);
  if (!st_->Open()) return Closed();
  auto row = st_->Current();
  if (!row) return st_->Fail(adErrNoCurrentRecord, kNoRecord);
  *out = row->deleted ? adRecDeleted : row->isNew ? adRecNew : row->pending ? adRecModified : adRecUnmodified;
  return S_OK;
}

HRESULT Recordset::get_State(long* out) {
  if (!out) return E_POINTER;
  *out = st_->state;
  return S_OK;
}

HRESULT Recordset::get_StayInSync(VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = VARIANT_TRUE;
  return S_OK;
}

HRESULT Recordset::get_Properties(Properties** out) {
  if (!out) return E_POINTER;
  *out = Make<Properties>(st_->props).Detach();
  return S_OK;
}

}  // namespace dal
