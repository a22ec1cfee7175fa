/*
 * Translates scanner token classes into text kinds, and colour references into QColor values.
 */
#include "debugwinqt/token_colours.h"

#include "wbscanner/scan_token.h"

namespace {

struct ClassKind {
  wb::TokenClass cls;
  wb::TextKind kind;
};

constexpr ClassKind kClassKinds[] = {
    {wb::TokenClass::Keyword, wb::TextKind::Keyword},
    {wb::TokenClass::Symbol, wb::TextKind::Symbol},
    {wb::TokenClass::Integer, wb::TextKind::Integer},
    {wb::TokenClass::Indentifier, wb::TextKind::Identifier},
    {wb::TokenClass::DollarKeyword, wb::TextKind::DollarKeyword},
    {wb::TokenClass::Comment, wb::TextKind::Comment},
    {wb::TokenClass::String, wb::TextKind::String},
    {wb::TokenClass::WhiteSpace, wb::TextKind::WhiteSpace},
    {wb::TokenClass::Invalid, wb::TextKind::Invalid},
    {wb::TokenClass::Function, wb::TextKind::Function},
};

}  // namespace

// Takes the class as the plain int that QelColourLex::NextToken returns, and compares it with the
// table rows in turn. A value without a row, whether an unlisted class or a number outside the
// enum, gives Other.
wb::TextKind TextKindOfClass(int tokenClass) {
  for (const ClassKind& k : kClassKinds)
    if (static_cast<int>(k.cls) == tokenClass) return k.kind;
  return wb::TextKind::Other;
}

QColor ToQColor(wb::ColorRef c) { return QColor(wb::RedOf(c), wb::GreenOf(c), wb::BlueOf(c)); }
