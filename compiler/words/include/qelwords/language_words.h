// The words the language reserves, from the tables the compiler reads, for
// whatever else needs to tell them apart (the editors' colouring).
#pragma once
#include <string_view>

namespace qelwords {

// The word that starts an include command; the lexer takes it before the
// keyword table.
inline constexpr std::string_view kIncludeWord = "include";

// Exact, case-sensitive: a keyword, the include word, or "$" followed by a
// keyword that starts a $ command.
bool IsKeyword(std::u16string_view word);
// Exact, case-sensitive: a builtin's name or one of its alternative names.
bool IsBuiltinFunction(std::u16string_view word);

}  // namespace qelwords
