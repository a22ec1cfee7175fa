// The builtin reference: numbers, names and argument counts from the builtin
// table, what each builtin takes, gives and logs from its companion table.
#pragma once
#include <ostream>
#include <string>

namespace docgen {

// False, with the reason, when the companion table does not fit the builtin
// table (a builtin described twice, or both described and marked not run).
bool WriteBuiltinPage(std::ostream& out, std::string* problem);

}  // namespace docgen
