// The line configuration as its tables hold it, loaded and saved whole: the
// line configuration tool reads every table at start and writes its tables
// back in one transaction, so a failure or a crash in a save leaves the
// database as it was. Failures are shown in a box naming the file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "linedb/ado_connection.h"

namespace linedb {

// One LineAssignment row: one trunk. A null Program reads as empty.
struct LineRow {
  std::int32_t number = 0;
  std::string programType;
  std::string program;
  bool operator==(const LineRow&) const = default;
};

// One VariableLineAssignment row.
struct NumberRow {
  std::string numberType;
  std::string telephoneNumber;
  std::string telephoneNumberDisplay;
  std::string program;
  bool operator==(const NumberRow&) const = default;
};

// Every table, each in the order its rows were written.
struct LineConfigTables {
  std::vector<std::string> programs;
  std::vector<std::string> programTypes;
  std::vector<LineRow> lines;
  std::vector<NumberRow> numbers;
  std::string defaultAniProgram;   // one blank when the table has no row
  std::string defaultDnisProgram;
  bool operator==(const LineConfigTables&) const = default;
};

// Reads the six tables inside one read transaction, so a save running in
// another process is seen whole or not at all. A missing table or column, a
// LineNumber that is no 32-bit integer or a database that stays locked
// gives a box naming the file and false. A default table without its row
// reads as one blank, after its box, and the load goes on.
bool LoadLineConfig(CAdoConnection& db, LineConfigTables& out);

// Rewrites LineAssignment and VariableLineAssignment with the given rows and
// sets the Program of both default tables (adding the row a table lacks),
// all in one transaction. Programs and ProgramTypes are not written.
bool SaveLineConfig(CAdoConnection& db, const LineConfigTables& in);

}  // namespace linedb
