/*
 * Copies the configuration between the database tables and the model. Loading merges single lines
 * into ranges; saving expands the ranges again and works out the dialled numbers afresh. Each call
 * opens its own connection, so none stays open during editing.
 */
#include "line_config_model.h"

#include "linedb/ado_connection.h"
#include "linedb/line_config.h"

namespace linecfg {
namespace {

std::vector<NumberAssignment> FromRows(const std::vector<linedb::NumberRow>& rows) {
  std::vector<NumberAssignment> out;
  for (const linedb::NumberRow& r : rows) out.push_back({r.numberType, r.telephoneNumberDisplay, r.telephoneNumber, r.program});
  return out;
}

// Takes the model's list by non-const reference because the dialled numbers are updated in it too,
// not just in the rows.
std::vector<linedb::NumberRow> ToRows(std::vector<NumberAssignment>& numbers) {
  std::vector<linedb::NumberRow> out;
  for (NumberAssignment& n : numbers) {
    MakeTelephoneNumber(n);
    out.push_back({n.numberType, n.dialledNumber, n.displayNumber, n.program});
  }
  return out;
}

}  // namespace

bool LineConfigModel::LoadConfiguration() {
  linedb::CAdoConnection db;
  linedb::LineConfigTables tables;
  // Nothing in the model changes until both steps succeed, so a failed load keeps the earlier
  // contents.
  if (!db.OpenFile(databasePath, readOnly) || !linedb::LoadLineConfig(db, tables)) return false;
  programNames = std::move(tables.programs);
  programTypes = std::move(tables.programTypes);
  trunkRanges = MergeTrunkRows(tables.lines);
  numberAssignments = FromRows(tables.numbers);
  defaultAniProgram = std::move(tables.defaultAniProgram);
  defaultDnisProgram = std::move(tables.defaultDnisProgram);
  return true;
}

bool LineConfigModel::SaveConfiguration() {
  if (readOnly) return false;
  linedb::CAdoConnection db;
  if (!db.OpenFile(databasePath, false)) return false;
  // Program names and types are read but not edited, so they are not filled in here.
  linedb::LineConfigTables tables;
  tables.lines = TrunkRows(trunkRanges);
  tables.numbers = ToRows(numberAssignments);
  tables.defaultAniProgram = defaultAniProgram;
  tables.defaultDnisProgram = defaultDnisProgram;
  return linedb::SaveLineConfig(db, tables);
}

}  // namespace linecfg
