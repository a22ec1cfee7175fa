// The QEL colouring lexer behind the editor's lexer interface: each token of
// a line from the QEL token scanner, with its class number (101 to 114).
// One process-wide instance serves every debug source document.
#pragma once
#include <string_view>

#include "editor/source_lex.h"
#include "qelwords/language_words.h"
#include "wbscanner/scan_token.h"

class QelColourLex : public editor::CSourceLex<char16_t> {
 public:
  void BeginLineCore(editor::CSourceDoc<char16_t>* doc, int line) override;
  int NextToken(int& start, int& len) override;
  bool EndLine() override { return false; }

 private:
  std::u16string_view line_;
  std::size_t pos_ = 0;
  // The language's own words, so the colours follow the compiler.
  wb::ScanWords words_{qelwords::IsKeyword, qelwords::IsBuiltinFunction};
};

QelColourLex& SharedQelLexer();
