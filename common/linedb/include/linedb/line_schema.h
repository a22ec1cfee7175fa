// The tables of the line database, defined once for every program that
// reads or writes them. The file keeps its historical ".mdb" name but is an
// SQLite database. Nothing relies on keys or indexes and nothing sorts:
// rows come back in the order they were written.
#pragma once
#include <span>
#include <string>

namespace linedb {

// Table and column names.
inline constexpr const char kLineAssignment[] = "LineAssignment";
inline constexpr const char kVariableLineAssignment[] = "VariableLineAssignment";
inline constexpr const char kDefaultANIProgram[] = "DefaultANIProgram";
inline constexpr const char kDefaultDNISProgram[] = "DefaultDNISProgram";
inline constexpr const char kPrograms[] = "Programs";
inline constexpr const char kProgramTypes[] = "ProgramTypes";

inline constexpr const char kLineNumber[] = "LineNumber";
inline constexpr const char kLineProgramType[] = "LineProgramType";
inline constexpr const char kProgram[] = "Program";
inline constexpr const char kNumberType[] = "NumberType";
inline constexpr const char kTelephoneNumber[] = "TelephoneNumber";
inline constexpr const char kTelephoneNumberDisplay[] = "TelephoneNumberDisplay";

// Values with a meaning of their own.
inline constexpr const char kFixedProgramType[] = "Fixed";
inline constexpr const char kCallNotAnswered[] = "CallNotAnswered";

struct ColumnDef {
  const char* name;
  const char* type;  // SQLite type: "INTEGER" or "TEXT"
  bool notNull;
};

struct TableDef {
  const char* name;
  std::span<const ColumnDef> columns;
};

std::span<const TableDef> LineTables();

// "Select * From " and the table name: how every table is read.
std::string SelectAll(const char* table);

// Creates a new line database at 'path' (failing when the file exists) with
// every table and the rows a new project starts with: the program types, and
// "CallNotAnswered" as the default ANI and DNIS program. 'error' receives
// SQLite's text on failure.
bool CreateLineDatabase(const std::string& path, std::string& error);

}  // namespace linedb
