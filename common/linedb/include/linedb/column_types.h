// The column types of the catalog: the data type numbers callers give and
// read (ADO's, for the columns; OLE DB's, for the schema's rows) against the
// declared types SQLite keeps in the table's definition.
#pragma once
#include <cstdint>
#include <string>

namespace linedb {

// ADO's numbers of the types a column can be created with.
enum AdoType : int {
  adSmallInt = 2,
  adInteger = 3,
  adSingle = 4,
  adDouble = 5,
  adCurrency = 6,
  adDate = 7,
  adBoolean = 11,
  adUnsignedTinyInt = 17,
  adGUID = 72,
  adWChar = 130,
  adNumeric = 131,
  adVarWChar = 202,
  adLongVarWChar = 203,
  adVarBinary = 204,
  adLongVarBinary = 205,
};

struct ColumnType {
  int adoType;
  std::int16_t schemaType;  // the schema's DATA_TYPE
  int definedSize;          // bytes, or characters of a text; 0 when unbounded
  bool hasLength;           // text and binary: the size is their maximum length
};

// The declared type of a new column of that type and size ("VARCHAR(50)");
// empty for a number that is no type a column can be created with.
std::string DeclaredType(int adoType, int definedSize);
// A column's type from its declared type; a type this layer did not write
// takes SQLite's rules for the type's name.
ColumnType TypeOfDeclared(const std::string& declared);

}  // namespace linedb
