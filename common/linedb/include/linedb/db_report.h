// The error boxes of the database operations: each operation has a text for
// an unexpected failure (out of memory and the like) and one for a failure
// the database reports.
#pragma once
#include <exception>
#include <stdexcept>
#include <string>

namespace linedb {

enum class DbOperation {
  OpenConnection,
  OpenRecordset,
  AddNew,
  GetFieldValue,
  SetFieldValue,
  Update,
  // The catalog's and the schema's.
  CreateDatabase,
  CreateTable,
  RenameTable,
  OpenTableSchema,
  OpenFieldSchema,
  GetNextTable,
  GetNextField,
  CreateField,
};

// The operation's database-failure text, the description, "\n" when there is
// one, and the library's text for the code; shown with the warning icon.
// Opening a connection or a database adds the hint to the help file's
// provider advice.
void ReportDbFailure(DbOperation op, const std::string& description, const std::string& codeText);
// The operation's exception text and the exception's own message (at most
// 255 characters), or "No further information available.".
void ReportException(DbOperation op, const std::exception* e);

// Failures of the operations that do not report themselves (moves, deletes,
// the catalog's counts and deletions).
class DbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure the database reported inside a reporting operation: its
// description and the library's text for its code.
struct DbFailure {
  std::string description;
  std::string codeText;
};

// Runs a reporting operation's body: a DbFailure it throws is shown with the
// operation's failure text, any other exception with its exception text;
// either gives false.
template <class Body>
bool Reporting(DbOperation op, Body&& body) {
  try {
    return body();
  } catch (const DbFailure& f) {
    ReportDbFailure(op, f.description, f.codeText);
  } catch (const std::exception& e) {
    ReportException(op, &e);
  }
  return false;
}

}  // namespace linedb
