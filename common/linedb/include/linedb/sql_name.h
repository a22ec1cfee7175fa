// Table and column names in SQL text: quoted, so that any name a caller
// gives stays one name and never becomes SQL of its own.
#pragma once
#include <string>
#include <string_view>

namespace linedb {

// The name in double quotes with its own double quotes doubled. A name
// holding a NUL character, which SQL text cannot carry, throws DbFailure.
std::string QuoteName(std::string_view name);

}  // namespace linedb
