// The fixed key table: rows of each type with section, key and default, in
// row order (settings/settings.inc).
#pragma once

#include <cstddef>

namespace settings_table {

struct IntRowDef {
  const char* section;
  const char* key;
  int def;
};
struct BoolRowDef {
  const char* section;
  const char* key;
  bool def;
};
struct StrRowDef {
  const char* section;
  const char* key;
  const char16_t* def;
};

extern const IntRowDef kIntRows[];
extern const BoolRowDef kBoolRows[];
extern const StrRowDef kStrRows[];
extern const std::size_t kIntRowCount;
extern const std::size_t kBoolRowCount;
extern const std::size_t kStrRowCount;

}  // namespace settings_table
