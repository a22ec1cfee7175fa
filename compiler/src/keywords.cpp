#include "keywords.h"

#include <array>

namespace qelc {
namespace {

constexpr Keyword kKeywords[] = {
    {"and", Tok::And, BlockKind::Plain},
    {"break", Tok::Break, BlockKind::Plain},
    {"case", Tok::Case, BlockKind::Plain},
    {"const", Tok::Const, BlockKind::Plain},
    {"continue", Tok::Continue, BlockKind::Plain},
    {"dec", Tok::Dec, BlockKind::Opener},
    {"default", Tok::Default, BlockKind::Plain},
    {"do", Tok::Do, BlockKind::Opener},
    {"doevent", Tok::DoEvent, BlockKind::Plain},
    {"else", Tok::Else, BlockKind::Plain},
    {"eq", Tok::Eq, BlockKind::Plain},
    {"end", Tok::End, BlockKind::Closer},
    {"enddec", Tok::EndDec, BlockKind::Closer},
    {"endfor", Tok::EndFor, BlockKind::Closer},
    {"endfunc", Tok::EndFunc, BlockKind::Closer},
    {"endif", Tok::EndIf, BlockKind::Closer},
    {"endiswitch", Tok::EndISwitch, BlockKind::Closer},
    {"endonhangup", Tok::EndOnHangup, BlockKind::Closer},
    {"endonsignal", Tok::EndOnHangup, BlockKind::Closer},
    {"endprogram", Tok::EndProgram, BlockKind::Closer},
    {"endswitch", Tok::EndSwitch, BlockKind::Closer},
    {"endwhile", Tok::EndWhile, BlockKind::Closer},
    {"for", Tok::For, BlockKind::Opener},
    {"func", Tok::Func, BlockKind::Opener},
    {"goto", Tok::Goto, BlockKind::Plain},
    {"icase", Tok::ICase, BlockKind::Plain},
    {"idefault", Tok::IDefault, BlockKind::Plain},
    {"if", Tok::If, BlockKind::Opener},
    {"iswitch", Tok::ISwitch, BlockKind::Opener},
    {"jump", Tok::Jump, BlockKind::Plain},
    {"label", Tok::Label, BlockKind::Plain},
    {"ne", Tok::Ne, BlockKind::Plain},  // same token as <>
    {"not", Tok::Not, BlockKind::Plain},
    {"object", Tok::Object, BlockKind::Plain},
    {"onerror", Tok::OnError, BlockKind::Plain},
    {"onhangup", Tok::OnSignal, BlockKind::Opener},
    {"onsignal", Tok::OnSignal, BlockKind::Opener},
    {"or", Tok::Or, BlockKind::Plain},
    {"program", Tok::Program, BlockKind::Opener},
    {"restart", Tok::Restart, BlockKind::Plain},
    {"return", Tok::Return, BlockKind::Plain},
    {"rll", Tok::Rll, BlockKind::Plain},
    {"stop", Tok::Stop, BlockKind::Plain},
    {"streq", Tok::StrEq, BlockKind::Plain},
    {"strneq", Tok::StrNeq, BlockKind::Plain},
    {"switch", Tok::Switch, BlockKind::Opener},
    {"typelib", Tok::TypeLib, BlockKind::Plain},
    {"until", Tok::Until, BlockKind::Closer},
    {"var", Tok::Var, BlockKind::Plain},
    {"waitevent", Tok::WaitEvent, BlockKind::Plain},
    {"while", Tok::While, BlockKind::Opener},
};

// Keywords grouped by first letter; the table above is in alphabetical order.
struct FirstLetterIndex {
  std::array<unsigned char, 27> start{};
  constexpr FirstLetterIndex() {
    size_t n = sizeof(kKeywords) / sizeof(kKeywords[0]);
    size_t k = 0;
    for (int c = 0; c < 26; ++c) {
      start[c] = static_cast<unsigned char>(k);
      while (k < n && kKeywords[k].name[0] == 'a' + c) ++k;
    }
    start[26] = static_cast<unsigned char>(n);
  }
};
constexpr FirstLetterIndex kIndex;

}  // namespace

const Keyword* findKeyword(std::string_view name) {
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
