// Inner state of connections and recordsets, shared between the objects that
// the caller holds and the helpers that run statements and write rows back.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dbaccess/dal.h"
#include "session.h"
#include "com/bstr.h"

namespace dal {

struct ConnectionState {
  std::mutex mu;   // the fields below; statements lock the session's own mutex
  std::shared_ptr<Session> session;
  std::u16string connectionString, provider, defaultDatabase;
  long commandTimeout = 30, connectionTimeout = 15, isolation = adXactReadCommitted, cursorLocation = adUseServer,
       mode = adModeUnknown, attributes = 0, transactions = 0;
  std::atomic<long> state{adStateClosed};
  std::shared_ptr<ErrorList> errors = std::make_shared<ErrorList>();
  std::shared_ptr<PropertyBag> props = std::make_shared<PropertyBag>();

  std::shared_ptr<Session> Live();
  // Records a failure as the connection's errors and the thread's error
  // information; returns its code.
  HRESULT Fail(const Failure& f);
  HRESULT Fail(HRESULT hr, std::u16string text, std::u16string sqlState = u"HY000");
  HRESULT Closed();
  // Runs statements (or one procedure call) on the live session under its
  // lock.
  HRESULT Run(const std::u16string& sql, const std::vector<com::Variant>& params, std::vector<ResultSet>& out,
              RunAs how = RunAs::Once);
};

// Records a failure of an object without a connection (thread error
// information only).
HRESULT Raise(HRESULT hr, std::u16string_view text);

struct Row {
  std::vector<com::Variant> values;
  long serial = 0;
  // The values as read or last written: most rows are never edited, so they
  // are kept apart only from the first change of values on.
  const std::vector<com::Variant>& Original() const { return originalKept ? original : values; }
  // Call before values change.
  void KeepOriginal() {
    if (originalKept) return;
    original = values;
    originalKept = true;
  }
  // The values are now the original ones (written, or read again).
  void ValuesAreOriginal() {
    original.clear();
    originalKept = false;
  }
  // The values back to the original ones.
  void RestoreOriginal() {
    if (originalKept) values = std::move(original);
    ValuesAreOriginal();
  }
  bool isNew = false, deleted = false, pending = false, affected = false, conflict = false;

 private:
  std::vector<com::Variant> original;
  bool originalKept = false;
};

// Rows of one result, shared by a recordset and its clones.
struct RowStore {
  std::vector<Column> columns;
  std::vector<std::shared_ptr<Row>> rows;
  long nextSerial = 1;
  bool baseKnown = false;
  std::u16string table;          // the one base table, or empty: not updatable
  std::vector<int> keys;         // key columns among the selected ones
  std::u16string whyNotUpdatable;
};
std::shared_ptr<RowStore> StoreOf(ResultSet rs);

struct RecordsetState {
  std::recursive_mutex mu;
  Ref<Connection> conn;
  Ref<Command> sourceCommand;
  std::u16string sourceText;
  RunAs sourceRunAs = RunAs::Once;
  std::vector<com::Variant> sourceParams;
  long options = adCmdUnknown, cursorType = adOpenForwardOnly, lockType = adLockReadOnly, cursorLocation = adUseServer,
       cacheSize = 1, maxRecords = 0, pageSize = 10, marshalOptions = 0;
  std::atomic<long> state{adStateClosed};
  std::shared_ptr<RowStore> store;
  std::vector<ResultSet> further;   // results for NextRecordset
  std::vector<std::shared_ptr<Row>> view;
  long pos = -1;
  long editMode = adEditNone;
  std::vector<com::Variant> editValues;
  std::vector<bool> editChanged;
  com::Variant filter;
  // A filter was refused: no rows show until a valid filter or none is set,
  // so that a caller who ignores the failure does not see every row.
  bool filterRefused = false;
  std::u16string sort;
  std::shared_ptr<PropertyBag> props = std::make_shared<PropertyBag>();

  std::shared_ptr<ConnectionState> Conn();
  HRESULT Fail(HRESULT hr, std::u16string text, std::u16string sqlState = u"HY000");
  HRESULT Fail(const Failure& f);
  bool Open() const { return state == adStateOpen; }
  bool AtRow() const { return pos >= 0 && pos < static_cast<long>(view.size()); }
  std::shared_ptr<Row> Current() const { return AtRow() ? view[static_cast<std::size_t>(pos)] : nullptr; }
  // Fills the rows from a result and goes to the first.
  void Load(ResultSet rs);
  // Loads the first result with rows and keeps the later ones; false when none has rows.
  bool TakeResults(std::vector<ResultSet>& results);
  // The visible rows after filter and sort.
  HRESULT Rebuild();
  int ColumnOf(const VARIANT& index) const;   // -1 when there is none
  // Writes (or, in batch mode, keeps) the pending edit of the current row.
  HRESULT CommitEdit();
  HRESULT WriteRow(Row& row, bool remove);
  HRESULT EnsureBase();
};

// Hands the first result with rows to a new recordset in *out (unless the
// caller wants none) and sums the rows affected.
HRESULT DeliverResults(std::vector<ResultSet>& results, Connection* conn, Command* source, const std::u16string& sql,
                       RunAs how, long options, VARIANT* recordsAffected, Recordset** out);

// The statement text a source names under the command-type options; *call
// tells whether it calls a procedure. A failure's text is SourceFailure(hr).
HRESULT SourceStatement(Session& s, const std::u16string& source, long options, int params, std::u16string& sql,
                        bool* call = nullptr);
const char16_t* SourceFailure(HRESULT hr);

// Criteria of Filter and Find: "Name = 'x' AND (Age > 3 OR Age < 1)".
struct Criteria;
std::shared_ptr<Criteria> ParseCriteria(std::u16string_view text, const std::vector<Column>& columns,
                                        std::u16string& error);
bool Matches(const Criteria& c, const std::vector<com::Variant>& values);
// Ordering of values for Sort: nulls first, numbers by value, text without case.
int CompareValues(const VARIANT& a, const VARIANT& b);

// The error text of a move or field access without a current record.
inline constexpr char16_t kNoRecord[] =
    u"Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current "
    u"record.";

// Hands a text out as a new BSTR.
inline HRESULT PutText(BSTR* out, std::u16string_view s) {
  if (!out) return E_POINTER;
  *out = com::BstrFromU16(s);
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace dal
