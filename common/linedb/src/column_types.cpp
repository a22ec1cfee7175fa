/*
 * Translates between ADO type numbers and the type names written in SQLite column declarations.
 * DeclaredType goes from number to text and TypeOfDeclared goes back, both through the one table
 * kTypes. Names that the table lacks are sorted by SQLite's affinity rules instead.
 */
#include "linedb/column_types.h"

#include <cstdlib>

#include "platform/text.h"

namespace linedb {
namespace {

// The schema's numbers that differ from ADO's.
constexpr std::int16_t kSchemaText = 130, kSchemaBytes = 128;

struct TypeRow {
  const char* declared;
  ColumnType type;
};

// Each type once, by the name it is declared with.
constexpr TypeRow kTypes[] = {
    {"SMALLINT", {adSmallInt, adSmallInt, 2, false}},
    {"INTEGER", {adInteger, adInteger, 4, false}},
    {"REAL", {adSingle, adSingle, 4, false}},
    {"DOUBLE", {adDouble, adDouble, 8, false}},
    {"CURRENCY", {adCurrency, adCurrency, 8, false}},
    {"DATETIME", {adDate, adDate, 8, false}},
    {"BIT", {adBoolean, adBoolean, 2, false}},
    {"BYTE", {adUnsignedTinyInt, adUnsignedTinyInt, 1, false}},
    {"GUID", {adGUID, adGUID, 16, false}},
    {"CHAR", {adWChar, kSchemaText, 0, true}},
    {"VARCHAR", {adVarWChar, kSchemaText, 0, true}},
    {"TEXT", {adLongVarWChar, kSchemaText, 0, true}},
    {"VARBINARY", {adVarBinary, kSchemaBytes, 0, true}},
    {"BLOB", {adLongVarBinary, kSchemaBytes, 0, true}},
};

// The match is exact, so names must come in upper case, as TypeOfDeclared passes them.
const TypeRow* ByName(const std::string& name) {
  for (const TypeRow& row : kTypes)
    if (name == row.declared) return &row;
  return nullptr;
}

const TypeRow* ByAdoType(int adoType) {
  for (const TypeRow& row : kTypes)
    if (row.type.adoType == adoType) return &row;
  return nullptr;
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// SQLite's affinity rules for a declared type of another program.
ColumnType ByAffinity(const std::string& name) {
  // The order of the tests decides mixed names: "POINT" holds "INT" and so becomes INTEGER. The
  // names looked up in this function must stay in kTypes, since ByName's result is used without a
  // null check.
  if (Has(name, "INT")) return ByName("INTEGER")->type;
  if (Has(name, "CHAR") || Has(name, "CLOB") || Has(name, "TEXT")) return ByName("TEXT")->type;
  if (name.empty() || Has(name, "BLOB")) return ByName("BLOB")->type;
  if (Has(name, "REAL") || Has(name, "FLOA") || Has(name, "DOUB")) return ByName("DOUBLE")->type;
  return {adNumeric, adNumeric, 0, false};
}

}  // namespace

std::string DeclaredType(int adoType, int definedSize) {
  const TypeRow* row = ByAdoType(adoType);
  if (!row) return {};
  std::string declared = row->declared;
  // A size counts only for types with a length: adVarWChar with 50 gives "VARCHAR(50)" and with 0
  // plain "VARCHAR", while adInteger stays "INTEGER" whatever the size.
  if (row->type.hasLength && definedSize > 0) declared += "(" + std::to_string(definedSize) + ")";
  return declared;
}

ColumnType TypeOfDeclared(const std::string& declared) {
  std::string upper = plat::Upper(declared);
  std::size_t open = upper.find('(');
  std::string name = upper.substr(0, open);
  // Removes blanks before the bracket, so "VARCHAR (50)" is found as "VARCHAR". For a name of
  // blanks only, npos + 1 wraps to 0 and the whole text is erased.
  name.erase(name.find_last_not_of(' ') + 1);
  const TypeRow* row = ByName(name);
  ColumnType type = row ? row->type : ByAffinity(name);
  // atoi stops at the first non-digit, so "VARCHAR(50)" yields 50. "DECIMAL(10,2)" has no length
  // type and keeps size 0.
  if (type.hasLength && open != std::string::npos) type.definedSize = std::atoi(upper.c_str() + open + 1);
  return type;
}

}  // namespace linedb
