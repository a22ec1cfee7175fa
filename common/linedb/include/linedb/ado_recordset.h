// The rows of one query with a cursor over them, read whole when opened (so
// the record count is exact), with deletion, addition and change of rows
// when the query is "Select * From <table>". The reporting operations show
// one box on any failure (an exception included) and return false; moves and
// deletes throw DbError.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "linedb/ado_connection.h"
#include "linedb/db_report.h"

namespace linedb {

struct FieldValue {
  enum class Kind { Null, Integer, Text };
  Kind kind = Kind::Null;
  std::int64_t integer = 0;
  std::string text;

  static FieldValue Of(std::string t) { return {Kind::Text, 0, std::move(t)}; }
  static FieldValue Of(std::int64_t i) { return {Kind::Integer, i, {}}; }
  bool IsNull() const { return kind == Kind::Null; }
  // Integers as decimal text; null as empty text.
  std::string AsText() const;
};

class CAdoRecordset {
 public:
  // False without a message when the connection is not open.
  bool Open(CAdoConnection& connection, const std::string& sql);
  void Close();

  long RecordCount() const;
  bool IsEmpty() const { return RecordCount() == 0; }
  bool IsEOF() const { return cursor_ >= rows_.size(); }
  void MoveNext();
  // Deletes the current row from the table; the cursor stays on it.
  void Delete();

  bool AddNew();
  bool SetFieldValue(const std::string& field, const FieldValue& value);
  bool SetFieldValue(const std::string& field, const std::string& text);
  // False (after its box) when the field is unknown or there is no current
  // row; 'value' then keeps what it held.
  bool GetFieldValue(const std::string& field, FieldValue& value);
  // Writes the row started by AddNew, or the changes to the current row.
  bool Update();

 private:
  struct Row {
    std::int64_t rowid = 0;
    std::vector<FieldValue> values;
    std::vector<bool> changed;
    bool deleted = false;
  };
  // The reporting operations' bodies, run inside their exception guard.
  bool Read(CAdoConnection& connection, const std::string& sql);
  bool StartRow();
  bool SetField(const std::string& field, const FieldValue& value);
  bool GetField(const std::string& field, FieldValue& value);
  bool WriteRow();
  int FieldIndex(const std::string& field) const;
  Row* Current();

  CAdoConnection* connection_ = nullptr;
  std::string table_;  // empty when the rows cannot be changed
  std::vector<std::string> fields_;
  std::vector<Row> rows_;
  std::size_t cursor_ = 0;
  bool adding_ = false;
  Row added_;
};

}  // namespace linedb
