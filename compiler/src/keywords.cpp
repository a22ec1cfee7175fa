/*
 * Recognises keywords and supplies the pairings for the nesting check. The table is generated from
 * keywords.inc, and an index over first letters is computed from it at compile time, so
 * findKeyword compares just the words that share the first letter. nestingName and openerFor are
 * plain mappings on the tokens found that way.
 */
#include "keywords.h"

#include <array>

namespace qelc {
namespace {

constexpr Keyword kKeywords[] = {
#define QEL_KEYWORD(name, token, kind, dollar) {#name, Tok::token, BlockKind::kind, dollar},
#include "qelwords/keywords.inc"
#undef QEL_KEYWORD
};

// Keywords grouped by first letter; the table above is in alphabetical order.
struct FirstLetterIndex {
  // The words of letter c lie from start[c] up to start[c + 1]; the 27th entry closes the range of
  // 'z'. Positions are unsigned char, so the table must stay within 255 rows.
  std::array<unsigned char, 27> start{};
  constexpr FirstLetterIndex() {
    size_t n = sizeof(kKeywords) / sizeof(kKeywords[0]);
    size_t k = 0;
    for (int c = 0; c < 26; ++c) {
      // A letter without words gets an empty range. A row out of alphabetical order would stop k,
      // and lookups would miss it and the rows after it.
      start[c] = static_cast<unsigned char>(k);
      while (k < n && kKeywords[k].name[0] == 'a' + c) ++k;
    }
    start[26] = static_cast<unsigned char>(n);
  }
};
constexpr FirstLetterIndex kIndex;

}  // namespace

const Keyword* findKeyword(std::string_view name) {
  // Keeps c within 0 to 25, so both index accesses below stay in range.
  if (name.empty() || name[0] < 'a' || name[0] > 'z') return nullptr;
  int c = name[0] - 'a';
  for (int k = kIndex.start[c]; k < kIndex.start[c + 1]; ++k)
    if (kKeywords[k].name == name) return &kKeywords[k];
  return nullptr;
}

const char* nestingName(Tok t) {
  switch (t) {
    case Tok::Dec: return "dec";
    case Tok::Do: return "do";
    case Tok::End: return "end";
    case Tok::EndDec: return "enddec";
    case Tok::EndFor: return "endfor";
    case Tok::EndFunc: return "endfunc";
    case Tok::EndIf: return "endif";
    case Tok::EndOnHangup: return "endonhangup";
    case Tok::EndProgram: return "endprogram";
    case Tok::EndWhile: return "endwhile";
    case Tok::EndSwitch: return "endswitch";
    case Tok::For: return "for";
    case Tok::Func: return "func";
    case Tok::If: return "if";
    case Tok::ISwitch: return "iswitch";
    case Tok::OnSignal: return "onhangup";
    case Tok::Program: return "program";
    case Tok::Switch: return "switch";
    case Tok::While: return "while";
    case Tok::Until: return "until";
    default: return "??";
  }
}

Tok openerFor(Tok closer) {
  switch (closer) {
    case Tok::EndFor: return Tok::For;
    case Tok::EndFunc: return Tok::Func;
    case Tok::EndIf: return Tok::If;
    case Tok::EndISwitch: return Tok::ISwitch;
    case Tok::EndOnHangup: return Tok::OnSignal;
    case Tok::EndProgram: return Tok::Program;
    case Tok::EndSwitch: return Tok::Switch;
    case Tok::EndWhile: return Tok::While;
    case Tok::Until: return Tok::Do;
    default: return Tok::Eof;
  }
}

}  // namespace qelc
