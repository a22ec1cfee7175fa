// Keeps the line database's program list in step with the project at every
// save, inside one transaction so the table is never left half rewritten.
#include <exception>

#include "linedb/ado_recordset.h"
#include "linedb/db_report.h"
#include "linedb/line_schema.h"
#include "platform/debug.h"
#include "platform/path.h"
#include "platform/text.h"
#include "wbproject/project_doc.h"

namespace wb {
namespace {

// Deletes the old rows and then adds one row per program. It must run inside the caller's
// transaction, because a failure midway leaves by exception with the table partly rewritten.
void RewritePrograms(linedb::CAdoConnection& db, const std::vector<std::string>& programs) {
  linedb::CAdoRecordset rs;
  // Turns a false return into an exception, so both kinds of failure reach the caller's rollback.
  auto check = [](bool ok) {
    if (!ok) throw linedb::DbError("the Programs table could not be rewritten");
  };
  check(rs.Open(db, linedb::SelectAll(linedb::kPrograms)));
  // The count is read once, before the first delete, so the shrinking table cannot shorten the
  // loop.
  for (long n = rs.RecordCount(); n > 0; --n) {
    rs.Delete();
    rs.MoveNext();
  }
  for (const std::string& program : programs) {
    check(rs.AddNew());
    check(rs.SetFieldValue(linedb::kProgram, program));
    check(rs.Update());
  }
}

}  // namespace

bool CProjectDoc::UpdateProgramsTable() {
  std::string file = plat::ResolvePath(DatabasePath());
  // A project without a database is no failure, and the save continues.
  if (file.empty()) return true;
  linedb::CAdoConnection db;
  if (!db.Open(file, false)) return true;  // the save goes on without the table
  std::string master = file_.szProjectBaseName + "_master.ks";
  std::vector<std::string> programs;
  // The name is cut at the first dot, so "Count.ks" is stored as "Count". The master program is
  // left out.
  for (const std::string& entry : file_.entries)
    if (plat::Lower(entry).find(".ks") != std::string::npos && !plat::IEquals(entry, master))
      programs.push_back(entry.substr(0, entry.find('.')));
  programs.push_back(linedb::kCallNotAnswered);
  try {
    db.BeginTrans();
    RewritePrograms(db, programs);
    db.CommitTrans();
    return true;
  } catch (const std::exception&) {
    // A rollback that fails as well must not escape, or the message below would not be shown.
    try {
      db.RollbackTrans();
    } catch (const std::exception&) {
    }
    std::string text = plat::Format(
        "A database operation has caused an exception.\nThe most common reason for this is that the .mdb file "
        "associated with the project is read-only.\n\nPlease exit workbench and check the settings for %s in the "
        "project directory.",
        plat::BaseName(file).c_str());
    MessageBox(0, text.c_str(), "workbench", MB_OK | MB_ICONERROR);
    // Makes OnSaveDocument stop before it writes the project file.
    return false;
  }
}

}  // namespace wb
