// Changing records: field values, new and deleted records, and writing them
// back to their one base table by its key columns (or, without a known key,
// by every original value). Statements are built from the database's own
// names, quoted; values are always bound.
#include <algorithm>

#include "model.h"
#include "platform/text.h"

namespace dal {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

const char16_t kReadOnly[] =
    u"Current Recordset does not support updating. This may be a limitation of the provider, or of the selected "
    u"locktype.";
// Returned when an update or delete matched no row, so callers can tell a record that was changed
// or removed elsewhere from a statement that failed.
constexpr HRESULT kRowNotFound = MakeHResult(0x80040E38);

// The value as the column keeps it: converted to the column's type when it
// reads as one, else as given.
com::Variant ForColumn(const VARIANT& v, long type) {
  com::Variant out;
  if (v.vt == VT_NULL || v.vt == VT_EMPTY) {
    VariantCopy(&out, &v);
    return out;
  }
  std::u16string text;
  // Only texts are converted; other values keep the type they came with. NULL and EMPTY are passed
  // on unchanged above because WriteRow treats them differently: an insert binds NULL but leaves
  // out EMPTY columns.
  if (v.vt == VT_BSTR) return ValueOfText(com::BstrView(v.bstrVal), type);
  VariantCopy(&out, &v);
  return out;
}

}  // namespace

// Finds the single table the rows can be written to and the positions of its key columns. The
// answer is kept in the store, so clones share it and the lookup is not repeated. A lost session
// or a failed lookup leaves baseKnown false, so the next write tries again.
HRESULT RecordsetState::EnsureBase() {
  if (store->baseKnown) return store->table.empty() ? Fail(E_FAIL, store->whyNotUpdatable) : S_OK;
  auto c = Conn();
  std::shared_ptr<Session> s = c ? c->Live() : nullptr;
  if (!s) return c ? c->Closed() : Raise(adErrInvalidConnection, u"The recordset has no connection.");
  Failure f;
  std::vector<std::u16string> keys;
  {
    // This mutex is not recursive, unlike the recordset's own, so nothing called inside the block
    // may lock it again. It is released before the keys are matched to columns.
    std::lock_guard<std::mutex> g(s->mu);
    if (!s->ResolveBase(store->columns, f)) return Fail(f);
    for (const Column& col : store->columns) {
      // Columns without a base table, such as computed ones, do not prevent updating; WriteRow
      // leaves them out of its statements.
      if (col.baseTable.empty()) continue;
      if (store->table.empty()) store->table = col.baseTable;
      if (store->table != col.baseTable) {
        // The table name is cleared because an empty name together with baseKnown is how later
        // calls recognise a recordset that cannot be updated.
        store->table.clear();
        store->whyNotUpdatable = u"The recordset joins several tables; its rows cannot be written back.";
        store->baseKnown = true;
        return Fail(E_FAIL, store->whyNotUpdatable);
      }
    }
    if (store->table.empty()) {
      store->whyNotUpdatable = u"Insufficient key column information for updating or refreshing.";
      store->baseKnown = true;
      return Fail(E_FAIL, store->whyNotUpdatable);
    }
    if (!s->KeyColumns(store->table, keys, f)) return Fail(f);
  }
  for (const std::u16string& k : keys) {
    auto it = std::find_if(store->columns.begin(), store->columns.end(),
                           [&](const Column& col) { return col.baseTable == store->table && col.baseColumn == k; });
    if (it == store->columns.end()) {   // a key column not selected: match on every value instead
      // A partial key could match several records. If the key is order and line but only order was
      // selected, changing one line would change all lines of that order. With the list empty,
      // WriteRow compares all selected columns of the table.
      store->keys.clear();
      break;
    }
    store->keys.push_back(static_cast<int>(it - store->columns.begin()));
  }
  store->baseKnown = true;
  props->Set(u"Unique Table", adBSTR, com::Variant::Str(store->table));
  return S_OK;
}

// Builds and runs one DELETE, INSERT or UPDATE for the row, then takes over what the database
// returned. The row's flags are changed only when a statement has run, so a failed write can be
// tried again.
HRESULT RecordsetState::WriteRow(Row& row, bool remove) {
  HRESULT hr = EnsureBase();
  if (FAILED(hr)) return hr;
  auto c = Conn();
  std::shared_ptr<Session> s = c->Live();
  if (!s) return c->Closed();
  const std::u16string table = s->TableReference(store->table);
  std::vector<int> cols;
  // Only columns of the base table take part. The resulting order is also the order of the
  // RETURNING list, which the copying of returned values further down depends on.
  for (std::size_t i = 0; i < store->columns.size(); ++i)
    if (store->columns[i].baseTable == store->table) cols.push_back(static_cast<int>(i));
  std::u16string sql;
  std::vector<com::Variant> params;
  // Appends its parameters at the moment it is called, so it has to run after the SET values have
  // been added; otherwise values would be bound to the wrong marks. It compares original values,
  // so a record is still found when its key itself was edited.
  auto where = [&] {
    std::vector<int> match = store->keys.empty() ? cols : store->keys;
    std::u16string w;
    for (int k : match) {
      const com::Variant& v = row.Original()[static_cast<std::size_t>(k)];
      w += w.empty() ? u" WHERE " : u" AND ";
      w += s->QuoteName(store->columns[static_cast<std::size_t>(k)].baseColumn);
      // In SQL a comparison with NULL by the equals sign is not true for any row, so a null
      // original needs IS NULL and no parameter.
      if (v.vt == VT_NULL) {
        w += u" IS NULL";
      } else {
        w += u" = ?";
        params.push_back(v);
      }
    }
    return w;
  };
  std::u16string returning;
  // Where the session supports it, the stored values are asked back, so defaults and conversions
  // made by the database reach the row. A deletion has nothing to read back.
  if (s->Returns() && !remove) {
    for (int k : cols) returning += (returning.empty() ? u" RETURNING " : u", ") + s->QuoteName(store->columns[static_cast<std::size_t>(k)].baseColumn);
  }
  if (remove) {
    sql = u"DELETE FROM " + table + where();
  } else if (row.isNew) {
    std::u16string names, marks;
    for (int k : cols) {
      const com::Variant& v = row.values[static_cast<std::size_t>(k)];
      // EMPTY means the field was not assigned, so the column is left out and the database fills
      // in its default. If only Name and City were set, the insert names these two and binds two
      // values. A NULL set on purpose is still sent.
      if (v.vt == VT_EMPTY) continue;
      names += (names.empty() ? u"" : u", ") + s->QuoteName(store->columns[static_cast<std::size_t>(k)].baseColumn);
      marks += marks.empty() ? u"?" : u", ?";
      params.push_back(v);
    }
    sql = names.empty() ? u"INSERT INTO " + table + u" DEFAULT VALUES"
                        : u"INSERT INTO " + table + u" (" + names + u") VALUES (" + marks + u")";
    sql += returning;
  } else {
    std::u16string set;
    for (int k : cols) {
      const com::Variant& v = row.values[static_cast<std::size_t>(k)];
      const com::Variant& o = row.Original()[static_cast<std::size_t>(k)];
      // A column is written only if its value or its variant type differs from the original.
      // Changing Name from A to B where ID 7 is the key gives SET Name = ? WHERE ID = ?, with B
      // and 7 bound in that order.
      if (CompareValues(v, o) == 0 && v.vt == o.vt) continue;
      set += (set.empty() ? u" SET " : u", ") + s->QuoteName(store->columns[static_cast<std::size_t>(k)].baseColumn) + u" = ?";
      params.push_back(v);
    }
    // Nothing differs, so no statement is run and the flags stay as they are; UpdateBatch clears
    // pending itself for this case.
    if (set.empty()) return S_OK;
    sql = u"UPDATE " + table + set + where() + returning;
  }
  std::vector<ResultSet> results;
  hr = c->Run(sql, params, results);
  if (FAILED(hr)) return hr;
  if (results.empty()) return S_OK;
  ResultSet& r = results.front();
  // An insert has no record to find. With returned rows, at least one must have come back;
  // otherwise a count of exactly zero means that no record matched.
  bool located = row.isNew || (r.HasRows() ? !r.rows.empty() : r.affected != 0);
  if (!located) {
    row.conflict = true;
    return Fail(kRowNotFound, u"Row cannot be located for updating. Some values may have been changed since it was last read.");
  }
  if (r.HasRows() && !r.rows.empty())
    for (std::size_t i = 0; i < cols.size() && i < r.rows[0].size(); ++i)
      row.values[static_cast<std::size_t>(cols[i])] = r.rows[0][i];
  // The stored values become the new originals. Without this, the next update would search for the
  // old values and fail to find the record.
  row.ValuesAreOriginal();
  row.isNew = false;
  row.pending = false;
  row.affected = true;
  row.conflict = false;
  return S_OK;
}

// Moves the open edit into the current row and writes it, or only marks the row as pending in
// batch mode. The methods that move the cursor call it first. Without an open edit it succeeds and
// does nothing.
HRESULT RecordsetState::CommitEdit() {
  if (editMode == adEditNone) return S_OK;
  auto row = Current();
  if (!row) return Fail(adErrNoCurrentRecord, kNoRecord);
  std::vector<com::Variant> before = row->values;
  // Must come before the new values are copied in, since WriteRow needs the values as they were
  // read to find the record and to see what changed.
  row->KeepOriginal();
  // Only fields that were assigned are copied; the others keep the row's present values.
  for (std::size_t i = 0; i < editValues.size(); ++i)
    if (editChanged[i]) row->values[i] = editValues[i];
  if (lockType == adLockBatchOptimistic) {
    row->pending = true;
  } else {
    HRESULT hr = WriteRow(*row, false);
    if (FAILED(hr)) {
      // The row gets its former values back, while the edit mode and the edit values stay. The
      // caller can correct a field and try again, or give up through CancelUpdate.
      row->values = before;
      return hr;
    }
  }
  editMode = adEditNone;
  editValues.clear();
  editChanged.clear();
  return S_OK;
}

// Fields --------------------------------------------------------------

HRESULT Field::get_Name(BSTR* out) {
  Lock g(rs_->mu);
  // A field object can outlive the closing of its recordset. Close resets the store, so a null
  // store stands for closed here and must be tested before a column is read.
  if (!rs_->store) return Raise(adErrObjectClosed, u"Operation is not allowed when the object is closed.");
  return PutText(out, rs_->store->columns[static_cast<std::size_t>(col_)].name);
}

HRESULT Field::get_Type(long* out) {
  if (!out) return E_POINTER;
  Lock g(rs_->mu);
  if (!rs_->store) return Raise(adErrObjectClosed, u"Operation is not allowed when the object is closed.");
  *out = rs_->store->columns[static_cast<std::size_t>(col_)].type;
  return S_OK;
}

HRESULT Field::get_DefinedSize(long* out) {
  if (!out) return E_POINTER;
  Lock g(rs_->mu);
  if (!rs_->store) return Raise(adErrObjectClosed, u"Operation is not allowed when the object is closed.");
  *out = rs_->store->columns[static_cast<std::size_t>(col_)].definedSize;
  return S_OK;
}

HRESULT Field::get_Attributes(long* out) {
  if (!out) return E_POINTER;
  Lock g(rs_->mu);
  if (!rs_->store) return Raise(adErrObjectClosed, u"Operation is not allowed when the object is closed.");
  const Column& c = rs_->store->columns[static_cast<std::size_t>(col_)];
  long a = c.nullable ? adFldIsNullable | adFldMayBeNull : 0;
  if (!c.baseColumn.empty() && rs_->lockType != adLockReadOnly) a |= adFldUpdatable;
  // The key positions are filled in by EnsureBase, so the key flag appears only once a write
  // through this store or a clone has looked them up.
  if (std::find(rs_->store->keys.begin(), rs_->store->keys.end(), col_) != rs_->store->keys.end()) a |= adFldKeyColumn;
  *out = a;
  return S_OK;
}

HRESULT Field::get_Precision(BYTE* out) {
  if (!out) return E_POINTER;
  Lock g(rs_->mu);
  if (!rs_->store) return Raise(adErrObjectClosed, u"Operation is not allowed when the object is closed.");
  *out = rs_->store->columns[static_cast<std::size_t>(col_)].precision;
  return S_OK;
}

HRESULT Field::get_NumericScale(BYTE* out) {
  if (!out) return E_POINTER;
  Lock g(rs_->mu);
  if (!rs_->store) return Raise(adErrObjectClosed, u"Operation is not allowed when the object is closed.");
  *out = rs_->store->columns[static_cast<std::size_t>(col_)].scale;
  return S_OK;
}

HRESULT Field::get_Value(VARIANT* out) {
  if (!out) return E_POINTER;
  Lock g(rs_->mu);
  auto row = rs_->Current();
  if (!row) return rs_->Fail(adErrNoCurrentRecord, kNoRecord);
  VariantClear(out);
  std::size_t c = static_cast<std::size_t>(col_);
  // While an edit is open, an assigned field reads back its new value although the row does not
  // hold it yet. The change flag is needed because editValues also contains copies of untouched
  // fields.
  if (rs_->editMode != adEditNone && rs_->editChanged[c]) return VariantCopy(out, &rs_->editValues[c]);
  return VariantCopy(out, &row->values[c]);
}

// Reads a field of the current row without creating Fields and Field objects. A closed recordset,
// a missing row or an unknown column gives false and raises no error, so the caller has to decide
// how to go on.
bool Recordset::ReadCurrent(const VARIANT& index, VARIANT* out) {
  Lock g(st_->mu);
  if (!st_->Open() || !st_->AtRow()) return false;
  int c = st_->ColumnOf(index);
  if (c < 0) return false;
  std::size_t k = static_cast<std::size_t>(c);
  const Row& row = *st_->view[static_cast<std::size_t>(st_->pos)];
  const VARIANT& v = st_->editMode != adEditNone && st_->editChanged[k] ? st_->editValues[k] : row.values[k];
  VariantClear(out);
  return SUCCEEDED(VariantCopy(out, &v));
}

HRESULT Field::get_ActualSize(long* out) {
  if (!out) return E_POINTER;
  com::Variant v;
  HRESULT hr = get_Value(&v);
  if (FAILED(hr)) return hr;
  std::u16string t;
  *out = TextOfValue(v, t) ? static_cast<long>(t.size()) : 0;
  return S_OK;
}

HRESULT Field::get_OriginalValue(VARIANT* out) {
  if (!out) return E_POINTER;
  Lock g(rs_->mu);
  auto row = rs_->Current();
  if (!row) return rs_->Fail(adErrNoCurrentRecord, kNoRecord);
  VariantClear(out);
  return VariantCopy(out, &row->Original()[static_cast<std::size_t>(col_)]);
}

HRESULT Field::get_UnderlyingValue(VARIANT* out) {
  if (!out) return E_POINTER;
  Lock g(rs_->mu);
  auto row = rs_->Current();
  if (!row) return rs_->Fail(adErrNoCurrentRecord, kNoRecord);
  VariantClear(out);
  // Reads the row and passes over the edit buffer, so during an edit this is the value from before
  // the assignment. The database is not asked.
  return VariantCopy(out, &row->values[static_cast<std::size_t>(col_)]);
}

HRESULT Field::put_Value(const VARIANT& v) {
  Lock g(rs_->mu);
  if (rs_->lockType == adLockReadOnly) return rs_->Fail(adErrFeatureNotAvailable, kReadOnly);
  auto row = rs_->Current();
  if (!row) return rs_->Fail(adErrNoCurrentRecord, kNoRecord);
  std::size_t c = static_cast<std::size_t>(col_);
  // The first assignment opens the edit and copies all values of the row; later ones add to the
  // same edit. After AddNew the mode is already set, so the new record's buffer is kept. Nothing
  // is written until CommitEdit runs.
  if (rs_->editMode == adEditNone) {
    rs_->editMode = adEditInProgress;
    rs_->editValues = row->values;
    rs_->editChanged.assign(row->values.size(), false);
  }
  rs_->editValues[c] = ForColumn(v, rs_->store->columns[c].type);
  rs_->editChanged[c] = true;
  return S_OK;
}

HRESULT Field::get_Properties(Properties** out) {
  if (!out) return E_POINTER;
  Lock g(rs_->mu);
  // The bag is built anew for each call, so changing a property in it does not affect the
  // recordset or a bag given out earlier.
  auto bag = std::make_shared<PropertyBag>();
  if (rs_->store) {
    const Column& c = rs_->store->columns[static_cast<std::size_t>(col_)];
    bag->Set(u"BASECOLUMNNAME", adBSTR, com::Variant::Str(c.baseColumn));
    bag->Set(u"BASETABLENAME", adBSTR, com::Variant::Str(c.baseTable));
    bag->Set(u"ISAUTOINCREMENT", adBoolean, com::Variant::Bool(false));
  }
  *out = Make<Properties>(bag).Detach();
  return S_OK;
}

// Records -------------------------------------------------------------

HRESULT Recordset::AddNew(const std::vector<com::Variant>* fields, const std::vector<com::Variant>* values) {
  Lock g(st_->mu);
  if (!st_->Open()) return Raise(adErrObjectClosed, u"Operation is not allowed when the object is closed.");
  if (st_->lockType == adLockReadOnly) return st_->Fail(adErrFeatureNotAvailable, kReadOnly);
  // Both lists must be given or both left out, and their lengths must agree, because values are
  // assigned to fields by position.
  if ((fields == nullptr) != (values == nullptr) || (fields && fields->size() != values->size()))
    return st_->Fail(adErrInvalidArgument, u"The field list and the value list differ in length.");
  HRESULT hr = st_->CommitEdit();
  if (FAILED(hr)) return hr;
  // All names are resolved before the row is created, so an unknown field leaves no half-made
  // record behind.
  std::vector<int> targets;
  if (fields)
    for (const com::Variant& f : *fields) {
      int c = st_->ColumnOf(f);
      if (c < 0)
        return st_->Fail(adErrItemNotFound,
                         u"Item cannot be found in the collection corresponding to the requested name or ordinal.");
      targets.push_back(c);
    }
  auto row = std::make_shared<Row>();
  // Fresh values are VT_EMPTY, which WriteRow reads as not assigned and leaves to the database's
  // defaults.
  row->values.resize(st_->store->columns.size());
  row->isNew = true;
  row->serial = st_->store->nextSerial++;
  st_->store->rows.push_back(row);
  // The row is put at the end of the view whatever the filter and the sort say, so it can be
  // current while it is filled in. The next Rebuild applies both to it.
  st_->view.push_back(row);
  st_->pos = static_cast<long>(st_->view.size()) - 1;
  st_->editMode = adEditAdd;
  st_->editValues = row->values;
  st_->editChanged.assign(row->values.size(), false);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    std::size_t c = static_cast<std::size_t>(targets[i]);
    st_->editValues[c] = ForColumn((*values)[i], st_->store->columns[c].type);
    st_->editChanged[c] = true;
  }
  if (!fields) return S_OK;
  hr = st_->CommitEdit();   // with values given the record is written at once
  // The caller gave everything at once and has no edit to continue, so a record that could not be
  // written is taken out again.
  if (FAILED(hr)) CancelUpdate();
  return hr;
}

HRESULT Recordset::Update(const std::vector<com::Variant>* fields, const std::vector<com::Variant>* values) {
  Lock g(st_->mu);
  if (!st_->Open()) return Raise(adErrObjectClosed, u"Operation is not allowed when the object is closed.");
  if (fields && values) {
    if (fields->size() != values->size())
      return st_->Fail(adErrInvalidArgument, u"The field list and the value list differ in length.");
    Ref<Fields> all;
    get_Fields(all.Put());
    for (std::size_t i = 0; i < fields->size(); ++i) {
      Ref<Field> f;
      HRESULT hr = all->get_Item((*fields)[i], f.Put());
      if (FAILED(hr)) return hr;
      // An error part of the way through leaves the values assigned so far in the open edit,
      // unwritten. The caller can complete it with another Update or drop it with CancelUpdate.
      if (FAILED(hr = f->put_Value((*values)[i]))) return hr;
    }
  }
  return st_->CommitEdit();
}

HRESULT Recordset::CancelUpdate() {
  Lock g(st_->mu);
  if (!st_->Open()) return Raise(adErrObjectClosed, u"Operation is not allowed when the object is closed.");
  // A record being added exists only here and is removed from both the store and the view. It was
  // the last visible row, so the cursor ends up at the end: with it at index 5 of 6, five rows
  // remain and pos 5 is past them.
  if (st_->editMode == adEditAdd) {
    auto row = st_->Current();
    auto& rows = st_->store->rows;
    rows.erase(std::remove(rows.begin(), rows.end(), row), rows.end());
    st_->view.erase(std::remove(st_->view.begin(), st_->view.end(), row), st_->view.end());
    st_->pos = std::min<long>(st_->pos, static_cast<long>(st_->view.size()));
  }
  st_->editMode = adEditNone;
  st_->editValues.clear();
  st_->editChanged.clear();
  return S_OK;
}

HRESULT Recordset::Delete(long affect) {
  Lock g(st_->mu);
  if (!st_->Open()) return Raise(adErrObjectClosed, u"Operation is not allowed when the object is closed.");
  if (st_->lockType == adLockReadOnly) return st_->Fail(adErrFeatureNotAvailable, kReadOnly);
  std::vector<std::shared_ptr<Row>> rows;
  if (affect == adAffectGroup || affect == adAffectAll) {
    // Group and all both mean the visible rows, so a filter limits what is deleted. The list is a
    // copy, because the view is changed later on.
    rows = st_->view;
  } else {
    auto row = st_->Current();
    if (!row) return st_->Fail(adErrNoCurrentRecord, kNoRecord);
    rows.push_back(row);
  }
  // A record still being added was never stored in the database, so it is just discarded. Any
  // other open edit is dropped by resetting the mode.
  if (st_->editMode == adEditAdd) CancelUpdate();
  st_->editMode = adEditNone;
  for (const auto& row : rows) {
    if (row->deleted) continue;
    // Outside batch mode the record is deleted in the database first and marked only if that
    // worked. Rows that were added but not yet sent need no statement.
    if (st_->lockType != adLockBatchOptimistic && !row->isNew) {
      HRESULT hr = st_->WriteRow(*row, true);
      if (FAILED(hr)) return hr;
    }
    row->deleted = true;
    // A deletion must be sent later only in batch mode and only if the database knows the row.
    // That flag also keeps the row in the store until UpdateBatch has handled it.
    row->pending = st_->lockType == adLockBatchOptimistic && !row->isNew;
    row->affected = true;
  }
  // The deleted rows stay current until the cursor moves, as seen by Status;
  // they leave the visible rows now.
  long pos = st_->pos;
  st_->Rebuild();
  st_->pos = std::min<long>(pos, static_cast<long>(st_->view.size()));
  return S_OK;
}

// Sends the collected changes row by row. A failure does not stop the others: the row is marked as
// in conflict, stays pending for another attempt, and the first error is returned at the end.
HRESULT Recordset::UpdateBatch(long) {
  Lock g(st_->mu);
  if (!st_->Open()) return Raise(adErrObjectClosed, u"Operation is not allowed when the object is closed.");
  HRESULT hr = st_->CommitEdit();
  if (FAILED(hr)) return hr;
  HRESULT first = S_OK;
  // Goes through the store and not the view, so changes to rows hidden by the current filter are
  // sent as well.
  for (const auto& row : st_->store->rows) {
    if (!row->pending && !(row->isNew && !row->deleted)) continue;
    // A record added and deleted again before being sent has nothing to change in the database.
    if (row->deleted && row->isNew) continue;
    hr = st_->WriteRow(*row, row->deleted);
    if (FAILED(hr)) {
      row->conflict = true;
      if (SUCCEEDED(first)) first = hr;
      continue;
    }
    // Needed although WriteRow clears the flag as well, because it returns early when the values
    // turn out to equal the originals.
    row->pending = false;
  }
  auto& rows = st_->store->rows;
  // Removes deleted rows that are settled. A deletion that failed is still pending and stays, so
  // it can be repeated or undone by CancelBatch.
  rows.erase(std::remove_if(rows.begin(), rows.end(), [](const auto& r) { return r->deleted && !r->pending; }), rows.end());
  long pos = st_->pos;
  st_->Rebuild();
  st_->pos = std::min<long>(pos, static_cast<long>(st_->view.size()));
  return first;
}

// Takes back all changes not yet sent: the open edit first, then added rows, then edits and
// deletions of existing rows. Rebuilding brings the restored rows back into view and puts the
// cursor on the first one.
HRESULT Recordset::CancelBatch(long) {
  Lock g(st_->mu);
  if (!st_->Open()) return Raise(adErrObjectClosed, u"Operation is not allowed when the object is closed.");
  CancelUpdate();
  auto& rows = st_->store->rows;
  rows.erase(std::remove_if(rows.begin(), rows.end(), [](const auto& r) { return r->isNew; }), rows.end());
  for (const auto& row : rows) {
    if (!row->pending) continue;
    row->RestoreOriginal();
    row->deleted = false;
    row->pending = false;
  }
  return st_->Rebuild();
}

HRESULT Recordset::get_EditMode(long* out) {
  if (!out) return E_POINTER;
  Lock g(st_->mu);
  if (!st_->Open()) return Raise(adErrObjectClosed, u"Operation is not allowed when the object is closed.");
  *out = st_->editMode;
  return S_OK;
}

}  // namespace dal
