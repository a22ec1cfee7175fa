// The line configuration being edited: every table of the database, read
// once at start, changed by the pages and written back whole on Apply and OK.
#pragma once
#include <string>
#include <vector>

#include "number_assignment.h"
#include "trunk_range.h"

namespace linecfg {

class LineConfigModel {
 public:
  std::vector<std::string> programNames;
  std::vector<std::string> programTypes;
  std::vector<TrunkRange> trunkRanges;
  std::vector<NumberAssignment> numberAssignments;
  std::string defaultAniProgram;
  std::string defaultDnisProgram;

  // The database and whether the user chose to open it without changes.
  std::string databasePath;
  bool readOnly = false;

  bool IsWritable() const { return !readOnly; }

  // Reads every table of the database; false, after a box naming the file,
  // when it cannot be opened or read. A read-only model opens it read-only.
  bool LoadConfiguration();
  // Writes the model in one transaction. False at once when read-only (the
  // file is not opened), or after a box when the save fails; the file then
  // keeps what it had.
  bool SaveConfiguration();
};

}  // namespace linecfg
